// ostrel-analysis-bench: times the full analysis of a position beside the
// plain search the move commands run on it, over the bench's positions, and
// checks that both give the same move and score.
//
//   build/ostrel-analysis-bench [--repeat N] [--only TEXT]
//
// Each position is searched and analysed N times (default 3) and each time
// shown is the best of them, so that a busy machine disturbs the ratio less. Exit status: 0 all agree, 1 a mismatch, 2 bad
// arguments or a broken position table.
#include "analysis.h"
#include "benchPositions.h"
#include "common.h"
#include "fastSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The position as the analysis takes it; false for a broken table entry.
static bool loadPosition(const BenchPosition &pos, AnalysisPosition &out)
{
    out.size = pos.side;
    return readBenchStones(pos, out.board);
}

static double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

static void usage(FILE *out)
{
    fprintf(out,
            "usage: ostrel-analysis-bench [options]\n"
            "  --repeat N   search and analyse each position N times (default 3) and show the\n"
            "               best time of each\n"
            "  --only TEXT  run only positions whose name contains TEXT\n"
            "exit status: 0 all agree, 1 a mismatch, 2 bad arguments or position table\n");
}

int main(int argc, char **argv)
{
    int repeat = 3;
    const char *only = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--repeat") && i + 1 < argc && parseRepeat(argv[i + 1], &repeat)) {
            i++;
        } else if (!strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }
    warmUpSearch();
    static AnalysisResult result;
    int failures = 0;
    double plainTotal = 0, analysisTotal = 0, worst = 0;
    printf("%-18s %-5s %7s %10s %11s %11s %9s %10s %6s\n", "position", "set", "move", "score", "plain nodes",
           "anal. nodes", "plain ms", "analyse ms", "ratio");
    for (const BenchPosition &pos : kBenchPositions) {
        if (only && !strstr(pos.name, only))
            continue;
        AnalysisPosition ap;
        if (!loadPosition(pos, ap)) {
            fprintf(stderr, "position %s: bad stone list\n", pos.name);
            return 2;
        }
        int depth = 0, width = 0;
        benchSearchSettings(pos, &depth, &width);
        double plainMs = 1e30, analysisMs = 1e30;
        int x = -1, y = -1, score = 0;
        SearchStats stats{0};
        for (int r = 0; r < repeat; r++) {
            size = pos.side;
            init();
            const auto t0 = std::chrono::steady_clock::now();
            score = fastSearch(ap.board, &x, &y, depth, width, &stats);
            plainMs = std::min(plainMs, msSince(t0));
            if (!analysePosition(ap, depth, width, &result))
                return 2;
            analysisMs = std::min(analysisMs, result.milliseconds);
        }
        const bool agree = result.move.x == x && result.move.y == y && result.score == score;
        failures += !agree;
        const double ratio = analysisMs / plainMs;
        worst = std::max(worst, ratio);
        plainTotal += plainMs;
        analysisTotal += analysisMs;
        char move[16];
        snprintf(move, sizeof move, "%d,%d", x, y);
        printf("%-18s %-5s %7s %10d %11lld %11lld %9.2f %10.2f %6.2f%s\n", pos.name, pos.settings == kBoardSettings ? "BOARD" : "TURN",
               move, score, stats.nodes, result.nodes, plainMs, analysisMs, ratio, agree ? "" : "  MISMATCH");
        fflush(stdout);
    }
    printf("\ntotal: plain %.1f ms, analysis %.1f ms, ratio %.2f; worst position ratio %.2f\n", plainTotal,
           analysisTotal, analysisTotal / plainTotal, worst);
    return failures ? 1 : 0;
}

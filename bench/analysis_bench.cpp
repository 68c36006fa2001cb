// ostrel-analysis-bench: times the full analysis of a position beside the
// plain search the move commands run on it, over the bench's positions, and
// checks that both give the same move and score.
//
//   build/ostrel-analysis-bench [--repeat N] [--only TEXT]
//
// Each time is the best of N runs (default 3), so that a busy machine
// disturbs the ratio less. Exit status: 0 all agree, 1 a mismatch, 2 bad
// arguments or a broken position table.
#include "analysis.h"
#include "common.h"
#include "fastSearch.h"
#include "search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct Position {
    const char *name;
    int side;          // board side
    int board;         // 1 BOARD settings, 0 TURN
    const char *stones;  // "x,y,v ...": v 1 for the side to move, -1 for the other
};

// The positions of ostrel-bench, in its order, copied so that the two
// programs can change independently; the names match its lines.
static const Position kPositions[] = {
    {"empty-20", 20, 1, ""},
    {"centre1-turn", 20, 0, "10,10,-1"},
    {"centre1-board", 20, 1, "10,10,-1"},
    {"centre2-turn", 20, 0, "10,10,1 10,11,-1"},
    {"centre3-turn", 20, 0, "10,10,-1 10,11,1 11,10,-1"},
    {"centre3-board", 20, 1, "10,10,-1 10,11,1 11,10,-1"},
    {"corner1-turn", 20, 0, "0,0,-1"},
    {"corner1-board", 20, 1, "0,0,-1"},
    {"corner2-turn", 20, 0, "0,0,1 1,1,-1"},
    {"corner3-turn", 20, 0, "19,19,-1 18,18,1 19,18,-1"},
    {"open15-turn", 15, 0, "7,7,-1"},
    {"open15-board", 15, 1, "7,7,-1"},
    {"mid12-turn", 20, 0,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 "
     "14,12,-1 15,13,1"},
    {"mid12-board", 20, 1,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 "
     "14,12,-1 15,13,1"},
    {"mid18-board", 20, 1,
     "10,8,-1 10,9,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 "
     "13,9,1 13,10,-1 13,11,1 13,12,1 14,8,-1 14,12,-1 15,7,1 15,13,1"},
    {"mid25-turn", 20, 0,
     "8,7,-1 9,8,1 10,6,-1 10,7,1 10,8,1 10,9,1 10,10,1 10,11,-1 10,12,1 11,9,-1 11,10,1 "
     "11,11,-1 11,12,1 12,10,-1 12,11,1 12,13,-1 13,9,-1 13,10,1 13,11,-1 13,12,-1 14,8,1 "
     "14,9,-1 14,12,1 15,7,-1 15,13,-1"},
    {"mid10-turn", 20, 0,
     "9,10,-1 9,13,-1 10,9,-1 10,10,1 10,11,-1 11,10,1 11,11,-1 11,12,1 12,11,1 13,12,1"},
    {"mid13-five", 20, 0,
     "9,10,1 9,13,1 10,9,1 10,10,-1 10,11,1 11,10,-1 11,11,1 11,12,-1 12,10,-1 12,11,-1 "
     "13,10,-1 13,12,-1 14,9,1"},
    {"mid10-15-turn", 15, 0,
     "6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 8,5,-1 8,6,1 8,7,1 8,8,1 9,6,-1"},
    {"mid16-15-board", 15, 1,
     "5,9,-1 6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 7,9,1 8,5,-1 8,6,1 8,7,1 8,8,1 8,9,1 8,10,-1 "
     "9,6,-1 9,9,-1 10,9,1"},
    {"mid16-spread-turn", 20, 0,
     "3,3,-1 4,4,1 5,5,1 5,14,-1 6,6,1 7,7,-1 8,8,1 10,10,1 11,14,1 12,14,-1 13,14,-1 "
     "14,5,1 14,14,-1 14,16,-1 15,14,1 16,14,-1"},
};

static bool loadPosition(const Position &pos, AnalysisPosition &out)
{
    out.size = pos.side;
    for (auto &column : out.board)
        for (int &cell : column)
            cell = 0;
    const char *p = pos.stones;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            return true;
        int x = 0, y = 0, v = 0, used = 0;
        if (sscanf(p, "%d,%d,%d%n", &x, &y, &v, &used) != 3 || x < 0 || y < 0 || x >= pos.side ||
            y >= pos.side || (v != 1 && v != -1) || out.board[x][y] != 0)
            return false;
        out.board[x][y] = v;
        p += used;
    }
}

static double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv)
{
    int repeat = 3;
    const char *only = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--repeat") && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            repeat = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else {
            fprintf(stderr, "usage: ostrel-analysis-bench [--repeat N] [--only TEXT]\n");
            return 2;
        }
    }
    warmUpSearch();
    static AnalysisResult result;
    int failures = 0;
    double plainTotal = 0, analysisTotal = 0, worst = 0;
    printf("%-18s %-5s %7s %10s %11s %11s %9s %10s %6s\n", "position", "set", "move", "score", "plain nodes",
           "anal. nodes", "plain ms", "analyse ms", "ratio");
    for (const Position &pos : kPositions) {
        if (only && !strstr(pos.name, only))
            continue;
        AnalysisPosition ap;
        if (!loadPosition(pos, ap)) {
            fprintf(stderr, "position %s: bad stone list\n", pos.name);
            return 2;
        }
        const int depth = pos.board ? kBoardDepth : kTurnDepth, width = pos.board ? kBoardWidth : kTurnWidth;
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
        printf("%-18s %-5s %7s %10d %11lld %11lld %9.2f %10.2f %6.2f%s\n", pos.name, pos.board ? "BOARD" : "TURN",
               move, score, stats.nodes, result.nodes, plainMs, analysisMs, ratio, agree ? "" : "  MISMATCH");
        fflush(stdout);
    }
    printf("\ntotal: plain %.1f ms, analysis %.1f ms, ratio %.2f; worst position ratio %.2f\n", plainTotal,
           analysisTotal, analysisTotal / plainTotal, worst);
    return failures ? 1 : 0;
}

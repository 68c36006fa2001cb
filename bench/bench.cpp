// ostrel-bench: times the search the move commands use on a fixed set of
// positions, checks it against the literal minimax it must reproduce, and
// fingerprints its answers so that a speed-up which quietly changes a move
// or a score is caught even when the slow literal search is skipped.
//
// Run from the source directory (the expected signature is read from a path
// relative to the current directory unless --signature-file says otherwise):
//
//   build/ostrel-bench [--literal default|all|none] [--fast-only] [--twice]
//                      [--repeat N] [--only TEXT] [--signature-file PATH]
//                      [--update-signature]
//
// Exit status: 0 all checks passed, 1 a check failed, 2 bad arguments or a
// broken position table.
#include "benchPositions.h"
#include "signatureFile.h"
#include "common.h"
#include "fastSearch.h"
#include "search.h"

#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum LiteralMode { kLiteralDefault, kLiteralAll, kLiteralNone };

struct Options {
    LiteralMode literal = kLiteralDefault;
    int twice = 0;
    int repeat = 1;  // passes over the table; those after the first are quiet, for a profiler
    int updateSignature = 0;
    const char *only = nullptr;
    std::string signatureFile = "bench/expected_signature.txt";
};

struct Result {
    int ran;
    int x, y, score;
    long long nodes;
    double ms;
};

static double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

static void usage(FILE *out)
{
    fprintf(out,
            "usage: ostrel-bench [options]\n"
            "  --literal default  run the literal minimax only on the positions marked cheap (default)\n"
            "  --literal all      run it on every position (several minutes)\n"
            "  --literal none     fast search only; --fast-only is the same\n"
            "  --twice            run the table twice in one process and require identical moves,\n"
            "                     scores and node counts\n"
            "  --repeat N         search the table N times in all (default 1): the first pass as\n"
            "                     above, the other N-1 with the fast search only and quietly,\n"
            "                     for profiling (perf, callgrind); prints their time\n"
            "  --only TEXT        run only positions whose name contains TEXT (no signature check)\n"
            "  --signature-file PATH\n"
            "                     expected signature, default bench/expected_signature.txt\n"
            "                     relative to the current directory (run from the source dir)\n"
            "  --update-signature write this run's signature to that file instead of checking it\n"
            "exit status: 0 ok, 1 a check failed, 2 bad arguments or position table\n");
}

static int parseArgs(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(a, "--literal") && next) {
            if (!strcmp(next, "default"))
                opt.literal = kLiteralDefault;
            else if (!strcmp(next, "all"))
                opt.literal = kLiteralAll;
            else if (!strcmp(next, "none"))
                opt.literal = kLiteralNone;
            else
                return 0;
            i++;
        } else if (!strcmp(a, "--fast-only")) {
            opt.literal = kLiteralNone;
        } else if (!strcmp(a, "--twice")) {
            opt.twice = 1;
        } else if (!strcmp(a, "--repeat") && next) {
            if (!parseRepeat(next, &opt.repeat))
                return 0;
            i++;
        } else if (!strcmp(a, "--update-signature")) {
            opt.updateSignature = 1;
        } else if (!strcmp(a, "--signature-file") && next) {
            opt.signatureFile = next;
            i++;
        } else if (!strcmp(a, "--only") && next) {
            opt.only = next;
            i++;
        } else if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
            usage(stdout);
            exit(0);
        } else {
            return 0;
        }
    }
    return 1;
}

// Sets the board side and fills `board` from the position's stone list.
// A malformed table is a bug in the bench, so it stops the bench outright.
static void loadPosition(const BenchPosition &pos, Board &board)
{
    if (!readBenchStones(pos, board)) {
        fprintf(stderr, "position %s: bad board side or stone list\n", pos.name);
        exit(2);
    }
    size = pos.side;
    init();
}

static int sameBoard(const Board &a, const Board &b)
{
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            if (a[x][y] != b[x][y])
                return 0;
    return 1;
}

static int runLiteral(const BenchPosition &pos, LiteralMode mode)
{
    return mode == kLiteralAll || (mode == kLiteralDefault && pos.literalByDefault);
}

// FNV-1a over each value's four bytes, low byte first, so the signature
// does not depend on the host's byte order.
static void hashInt(uint64_t &h, int v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) {
        h ^= (u >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

struct Totals {
    double fastMs = 0;
    long long fastNodes = 0;
    // Over the positions where both searches ran, so the ratio compares like
    // with like.
    int pairs = 0;
    double pairedFastMs = 0, literalMs = 0;
    long long pairedFastNodes = 0, literalNodes = 0;
};

// One pass over the table. The literal search runs only when `withLiteral`
// is set (the second pass of --twice leaves it out: it cannot leak state).
// Returns the number of failed checks.
static int runTable(const Options &opt, int withLiteral, Result results[], Totals &t)
{
    int failures = 0;
    printf("%-18s %4s %-5s %7s %10s %10s %9s %10s %9s  %s\n", "position", "side", "set", "move",
           "score", "fast nodes", "fast ms", "lit nodes", "lit ms", "check");
    for (int i = 0; i < kBenchPositionNum; i++) {
        const BenchPosition &pos = kBenchPositions[i];
        Result &r = results[i];
        r.ran = 0;
        if (opt.only && !strstr(pos.name, opt.only))
            continue;

        // Zeroed whole: the search reads only the in-play area, and the
        // check below compares every cell.
        Board board = {}, before = {};
        loadPosition(pos, board);
        copyBoard(board, before);
        int depth = 0, width = 0;
        benchSearchSettings(pos, &depth, &width);

        SearchStats stats{0};
        int x = -1, y = -1;
        auto t0 = std::chrono::steady_clock::now();
        const int score = fastSearch(board, &x, &y, depth, width, &stats);
        const double ms = msSince(t0);
        r.ran = 1;
        r.x = x;
        r.y = y;
        r.score = score;
        r.nodes = stats.nodes;
        r.ms = ms;
        t.fastMs += ms;
        t.fastNodes += stats.nodes;

        char move[16];
        snprintf(move, sizeof move, "%d,%d", x, y);
        printf("%-18s %4d %-5s %7s %10d %10lld %9.1f", pos.name, pos.side,
               pos.settings == kBoardSettings ? "BOARD" : "TURN", move, score, stats.nodes, ms);

        std::string check;
        if (!sameBoard(board, before)) {
            check += " BOARD CHANGED BY SEARCH";
            failures++;
        }
        if (countEmpty(before) > 0 && !isEmpty(before, x, y)) {
            check += " ILLEGAL MOVE";
            failures++;
        }

        if (withLiteral && runLiteral(pos, opt.literal)) {
            int lx = -1, ly = -1;
            const long long n0 = gMinMaxNodes;
            t0 = std::chrono::steady_clock::now();
            const int lscore = minMaxSearch(before, &lx, &ly, depth, depth, width, 0, 0);
            const double lms = msSince(t0);
            const long long lnodes = gMinMaxNodes - n0;
            printf(" %10lld %9.1f", lnodes, lms);
            t.pairs++;
            t.pairedFastMs += ms;
            t.pairedFastNodes += stats.nodes;
            t.literalMs += lms;
            t.literalNodes += lnodes;
            if (lx != x || ly != y || lscore != score) {
                char buf[96];
                snprintf(buf, sizeof buf, " MISMATCH: literal says %d,%d score %d", lx, ly, lscore);
                check += buf;
                failures++;
            } else if (check.empty()) {
                check = " agree";
            }
        } else {
            printf(" %10s %9s", "-", "-");
        }
        printf(" %s\n", check.c_str());
        fflush(stdout);
    }
    return failures;
}

// Searches the table opt.repeat - 1 more times after the first pass with
// the fast search alone, printing nothing per position, so that a profiler
// sees mostly the search. Every answer must repeat the first pass's;
// returns the number that did not.
static int repeatTable(const Options &opt, const Result first[])
{
    int failures = 0;
    const int passes = opt.repeat - 1;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < passes; r++)
        for (int i = 0; i < kBenchPositionNum; i++) {
            const BenchPosition &pos = kBenchPositions[i];
            if (!first[i].ran)
                continue;
            Board board = {};
            loadPosition(pos, board);
            int depth = 0, width = 0;
            benchSearchSettings(pos, &depth, &width);
            SearchStats stats{0};
            int x = -1, y = -1;
            const int score = fastSearch(board, &x, &y, depth, width, &stats);
            if (x != first[i].x || y != first[i].y || score != first[i].score || stats.nodes != first[i].nodes) {
                printf("REPEAT MISMATCH %s in pass %d\n", pos.name, r + 2);
                failures++;
            }
        }
    const double ms = msSince(t0);
    printf("\n%d more passes: %.1f ms, %.1f ms per pass\n", passes, ms, ms / passes);
    return failures;
}

static uint64_t signatureOf(const Result results[])
{
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < kBenchPositionNum; i++) {
        hashInt(h, results[i].x);
        hashInt(h, results[i].y);
        hashInt(h, results[i].score);
    }
    return h;
}

int main(int argc, char **argv)
{
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }

    // The engine brings its search tables into memory at start-up, before
    // any command; measure the searches the same way.
    warmUpSearch();
    Result first[kBenchPositionNum];
    Totals totals;
    int failures = runTable(opt, 1, first, totals);

    if (opt.twice) {
        // The second pass must not be helped or hurt by anything the first
        // one left behind. The fast search keeps its line caches and its
        // table's memory from one search to the next, but nothing that can
        // change its course: a line's cached facts depend only on the
        // line's content, and a table entry of an earlier search never
        // matches a later search's position (each search mixes its own
        // generation into the keys) nor keeps its slot against one. Killers
        // and history start afresh. So even the node counts must repeat.
        printf("\nsecond pass\n");
        Result second[kBenchPositionNum];
        Totals ignored;
        failures += runTable(opt, 0, second, ignored);
        for (int i = 0; i < kBenchPositionNum; i++) {
            if (!first[i].ran)
                continue;
            const Result &a = first[i], &b = second[i];
            if (a.x != b.x || a.y != b.y || a.score != b.score) {
                printf("TWICE MISMATCH %s: first %d,%d score %d, second %d,%d score %d\n",
                       kBenchPositions[i].name, a.x, a.y, a.score, b.x, b.y, b.score);
                failures++;
            } else if (a.nodes != b.nodes) {
                printf("TWICE MISMATCH %s: fast nodes %lld, then %lld\n", kBenchPositions[i].name, a.nodes,
                       b.nodes);
                failures++;
            }
        }
        if (failures == 0)
            printf("second pass identical\n");
    }

    if (opt.repeat > 1)
        failures += repeatTable(opt, first);

    printf("\nfast total:    %10.1f ms %12lld nodes\n", totals.fastMs, totals.fastNodes);
    if (totals.pairs > 0) {
        printf("over the %d positions where both ran:\n", totals.pairs);
        printf("  fast:        %10.1f ms %12lld nodes\n", totals.pairedFastMs, totals.pairedFastNodes);
        printf("  literal:     %10.1f ms %12lld nodes\n", totals.literalMs, totals.literalNodes);
        if (totals.pairedFastMs > 0)
            printf("  literal/fast time: %.2fx\n", totals.literalMs / totals.pairedFastMs);
        if (totals.pairedFastNodes > 0)
            printf("  literal/fast nodes: %.2fx\n",
                   static_cast<double>(totals.literalNodes) / totals.pairedFastNodes);
    } else {
        printf("literal search not run\n");
    }

    if (opt.only) {
        printf("signature not checked (--only runs part of the table)\n");
    } else {
        const uint64_t sig = signatureOf(first);
        printf("signature 0x%016" PRIx64 "\n", sig);
        if (opt.updateSignature) {
            // Never bless answers that already failed a check.
            if (failures > 0) {
                printf("signature NOT written: %d check(s) failed\n", failures);
            } else if (writeSignature(opt.signatureFile, sig)) {
                printf("signature written to %s\n", opt.signatureFile.c_str());
            } else {
                printf("cannot write %s\n", opt.signatureFile.c_str());
                failures++;
            }
        } else {
            int found = 0;
            const uint64_t expected = readSignature(opt.signatureFile, &found);
            if (!found) {
                printf("signature MISMATCH (no expected signature in %s)\n",
                       opt.signatureFile.c_str());
                failures++;
            } else if (expected != sig) {
                printf("signature MISMATCH (expected 0x%016" PRIx64 ")\n", expected);
                failures++;
            } else {
                printf("signature OK\n");
            }
        }
    }

    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) == 0) {
#ifdef __APPLE__
        const double mb = ru.ru_maxrss / (1024.0 * 1024.0);  // bytes there
#else
        const double mb = ru.ru_maxrss / 1024.0;  // kilobytes on Linux
#endif
        printf("peak memory %.1f MB\n", mb);
    }

    if (failures > 0)
        printf("FAILED: %d check(s)\n", failures);
    return failures > 0 ? 1 : 0;
}

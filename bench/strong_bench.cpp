// ostrel-strong-bench: Ostrel Strong's search on a fixed set of positions,
// each within a fixed depth and node budget and never on the clock, so that
// every run gives the same moves, scores and node counts; their hash is the
// signature any change to the search's behaviour shows up in.
//
// Run from the source directory (the expected signature is read from a path
// relative to the current directory unless --signature-file says otherwise):
//
//   build/ostrel-strong-bench [--twice] [--only TEXT] [--signature-file PATH]
//                             [--update-signature]
//   build/ostrel-strong-bench --tactics FILE [--nodes N]
//
// The second form counts the positions of FILE whose win the search finds
// within N nodes (bench/tactics_positions.txt: wins a stronger engine found
// against this one at a second a move): a measure of how deep the search
// reads forcing play, steadier than a match and far quicker.
//
// Exit status: 0 all checks passed, 1 a check failed, 2 bad arguments or a
// broken position table.
#include "common.h"
#include "strong/clock.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "benchPositions.h"
#include "signatureFile.h"

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

struct StrongBenchPosition {
    const char *name;    // a shared position's name in kBenchPositions, or this bench's own
    int maxDepth;        // deepest iteration
    long long maxNodes;  // node budget
    int side;            // own positions: board side, 5 to kMaxSide
    const char *stones;  // own positions: "x,y,v ...", v 1 for the side to move, -1 for the
                         // other; null for a shared position
};

// Every position stops at its depth or after the budget's nodes, whichever
// comes first (the search looks at its node count every thousand nodes or
// so, and the root's threat searches have budgets of their own, so a count
// may pass the budget).
constexpr int kOpeningDepth = 8;
constexpr int kMidgameDepth = 10;
constexpr long long kNodeBudget = 40000;

// Fixed for good: the signature covers every entry in this order, so adding,
// removing or reordering positions means a new expected signature. The
// openings and midgames are positions of the design engine's benches, named
// as there; the threat positions are this bench's own. Budgets are set so that the
// whole table takes about a second on one core.
static const StrongBenchPosition kPositions[] = {
    {"empty-20", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"centre1-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"centre2-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"centre3-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"corner1-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"corner3-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"open15-turn", kOpeningDepth, kNodeBudget, 0, nullptr},
    {"mid12-turn", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid18-board", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid25-turn", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid10-turn", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid13-five", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid10-15-turn", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid16-15-board", kMidgameDepth, kNodeBudget, 0, nullptr},
    {"mid16-spread-turn", kMidgameDepth, kNodeBudget, 0, nullptr},
    // Threats. A four of its own to complete; the other side's four to block.
    {"own-four", kMidgameDepth, kNodeBudget, 20, "4,3,-1 5,3,1 6,3,1 7,3,1 8,3,1 12,12,-1 12,13,-1"},
    {"block-four", kMidgameDepth, kNodeBudget, 20, "5,3,-1 6,3,-1 7,3,-1 8,3,-1 4,3,1 12,12,1"},
    // At 7,7 a closed four and an open three cross: a win by fours the other
    // side cannot stop, and it has nothing faster.
    {"four-three", kMidgameDepth, kNodeBudget, 20,
     "4,7,1 5,7,1 6,7,1 7,5,1 7,6,1 3,7,-1 12,12,-1 13,12,-1 12,14,-1 3,15,-1"},
    // The other side's open three must be answered; a quiet move loses.
    {"block-three", kMidgameDepth, kNodeBudget, 20, "8,8,-1 9,8,-1 10,8,-1 9,9,1 5,12,1"},
};
constexpr int kNumPositions = sizeof kPositions / sizeof kPositions[0];

struct Options {
    int twice = 0;
    int updateSignature = 0;
    const char *only = nullptr;
    int turnMs = 0; // > 0: each position on this clock instead of its budgets
    int cpuClock = 0;
    const char *tactics = nullptr; // a file of won positions to solve instead of the table
    long long tacticsNodes = 1000000;
    std::string signatureFile = "bench/expected_strong_signature.txt";
};

struct Result {
    int ran;
    Coord move;
    int score, depth, selDepth;
    long long nodes;
    double ms;
};

static void usage(FILE *out)
{
    fprintf(out, "usage: ostrel-strong-bench [options]\n"
                 "  --twice            run the table twice in one process and require identical moves,\n"
                 "                     scores, depths and node counts\n"
                 "  --only TEXT        run only positions whose name contains TEXT (no signature check)\n"
                 "  --signature-file PATH\n"
                 "                     expected signature, default bench/expected_strong_signature.txt\n"
                 "                     relative to the current directory (run from the source dir)\n"
                 "  --update-signature write this run's signature to that file instead of checking it\n"
                 "  --turn-ms T        think each position under INFO timeout_turn T instead of its depth\n"
                 "                     and node budget, to see the depth a clock buys (no signature check)\n"
                 "  --cpu-clock        time --turn-ms on the process's processor time, so that other work\n"
                 "                     on a busy machine does not shorten the thinks\n"
                 "  --tactics FILE     instead of the table, think on each won position of FILE (a line:\n"
                 "                     the board side, then the moves, black first, as x,y; the side to\n"
                 "                     move wins) and count those the search proves won\n"
                 "  --nodes N          the node budget of each --tactics think, default 1000000\n"
                 "exit status: 0 ok, 1 a check failed, 2 bad arguments or position table\n");
}

static int parseArgs(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(a, "--twice")) {
            opt.twice = 1;
        } else if (!strcmp(a, "--update-signature")) {
            opt.updateSignature = 1;
        } else if (!strcmp(a, "--signature-file") && next) {
            opt.signatureFile = next;
            i++;
        } else if (!strcmp(a, "--cpu-clock")) {
            opt.cpuClock = 1;
        } else if (!strcmp(a, "--turn-ms") && next && atoi(next) > 0) {
            opt.turnMs = atoi(next);
            i++;
        } else if (!strcmp(a, "--tactics") && next) {
            opt.tactics = next;
            i++;
        } else if (!strcmp(a, "--nodes") && next && atoll(next) > 0) {
            opt.tacticsNodes = atoll(next);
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

// The stones and board side of a position: its own, or the shared
// position of its name.
static BenchPosition stonesOf(const StrongBenchPosition &pos)
{
    if (pos.stones)
        return BenchPosition{pos.name, pos.side, kTurnSettings, 0, pos.stones};
    for (const BenchPosition &shared : kBenchPositions)
        if (!strcmp(shared.name, pos.name))
            return shared;
    return BenchPosition{pos.name, 0, kTurnSettings, 0, ""};
}

// Sets the board side and fills `board` from the position's stone list.
// A malformed table is a bug in this file, so it stops the bench outright.
static void loadPosition(const StrongBenchPosition &pos, Board &board)
{
    const BenchPosition stones = stonesOf(pos);
    if (pos.maxDepth < 1 || pos.maxNodes < 1 || !readBenchStones(stones, board)) {
        fprintf(stderr, "position %s: unknown, bad side, budget or stone list\n", pos.name);
        exit(2);
    }
    size = stones.side;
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

// FNV-1a over each value's eight bytes, low byte first, so the signature
// does not depend on the host's byte order.
static void hashValue(uint64_t &h, long long v)
{
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; i++) {
        h ^= (u >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

// Searches one position as a fresh game's first think would: no clock, the
// position's own depth and node budget, the default memory.
static Result searchPosition(const StrongBenchPosition &pos, int turnMs, int *failures)
{
    Board board = {}, before = {};
    loadPosition(pos, board);
    copyBoard(board, before);
    StrongLimits limits{};
    limits.turnMs = limits.matchMs = limits.timeLeftMs = -1;
    limits.maxDepth = turnMs > 0 ? 0 : pos.maxDepth;
    limits.maxNodes = turnMs > 0 ? 0 : pos.maxNodes;
    if (turnMs > 0)
        limits.turnMs = turnMs;
    strongNewGame();
    StrongResult out;
    const auto t0 = std::chrono::steady_clock::now();
    strongThink(board, limits, &out);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    char move[16];
    snprintf(move, sizeof move, "%d,%d", out.move.x, out.move.y);
    printf("%-14s %4d %7s %7d %5d %4d %10lld %9.1f %8.0f", pos.name, pos.side, move, out.score, out.depth, out.selDepth,
           out.nodes, ms, ms > 0 ? out.nodes / ms : 0.0);
    if (!sameBoard(board, before)) {
        printf(" BOARD CHANGED BY SEARCH");
        ++*failures;
    }
    if (!isEmpty(before, out.move.x, out.move.y)) {
        printf(" ILLEGAL MOVE");
        ++*failures;
    }
    printf("\n");
    fflush(stdout);
    return Result{1, out.move, out.score, out.depth, out.selDepth, out.nodes, ms};
}

// One pass over the table; returns the number of failed checks.
static int runTable(const Options &opt, Result results[])
{
    int failures = 0;
    printf("%-14s %4s %7s %7s %5s %4s %10s %9s %8s\n", "position", "side", "move", "score", "depth", "sel", "nodes", "ms",
           "knps");
    for (int i = 0; i < kNumPositions; i++) {
        results[i].ran = 0;
        if (opt.only && !strstr(kPositions[i].name, opt.only))
            continue;
        results[i] = searchPosition(kPositions[i], opt.turnMs, &failures);
    }
    return failures;
}

static int compareTwice(const Result first[], const Result second[])
{
    int failures = 0;
    for (int i = 0; i < kNumPositions; i++) {
        const Result &a = first[i], &b = second[i];
        if (!a.ran)
            continue;
        if (a.move.x != b.move.x || a.move.y != b.move.y || a.score != b.score || a.depth != b.depth ||
            a.nodes != b.nodes) {
            printf("TWICE MISMATCH %s: first %d,%d score %d depth %d nodes %lld, "
                   "second %d,%d score %d depth %d nodes %lld\n",
                   kPositions[i].name, a.move.x, a.move.y, a.score, a.depth, a.nodes, b.move.x, b.move.y,
                   b.score, b.depth, b.nodes);
            failures++;
        }
    }
    if (failures == 0)
        printf("second pass identical\n");
    return failures;
}

static uint64_t signatureOf(const Result results[])
{
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < kNumPositions; i++) {
        hashValue(h, results[i].move.x);
        hashValue(h, results[i].move.y);
        hashValue(h, results[i].score);
        hashValue(h, results[i].nodes);
    }
    return h;
}

// Checks (or, with --update-signature, writes) the signature; returns the
// number of failed checks.
static int checkSignature(const Options &opt, const Result results[], int failuresSoFar)
{
    const uint64_t sig = signatureOf(results);
    printf("signature 0x%016" PRIx64 "\n", sig);
    if (opt.updateSignature) {
        // Never bless answers that already failed a check.
        if (failuresSoFar > 0) {
            printf("signature NOT written: %d check(s) failed\n", failuresSoFar);
            return 0;
        }
        if (writeSignature(opt.signatureFile, sig)) {
            printf("signature written to %s\n", opt.signatureFile.c_str());
            return 0;
        }
        printf("cannot write %s\n", opt.signatureFile.c_str());
        return 1;
    }
    int found = 0;
    const uint64_t expected = readSignature(opt.signatureFile, &found);
    if (!found) {
        printf("signature MISMATCH (no expected signature in %s)\n", opt.signatureFile.c_str());
        return 1;
    }
    if (expected != sig) {
        printf("signature MISMATCH (expected 0x%016" PRIx64 ")\n", expected);
        return 1;
    }
    printf("signature OK\n");
    return 0;
}

// One line of a tactics file: the board side and the moves, black first;
// false for a line that is not one (a comment, or malformed: `error` says).
static bool readWonPosition(const std::string &line, Board &board, int *side, const char **error)
{
    *error = nullptr;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
        return false;
    std::istringstream in(line);
    if (!(in >> *side) || *side < 5 || *side > kMaxSide) {
        *error = "bad board side";
        return false;
    }
    int xs[kMaxCells], ys[kMaxCells], n = 0;
    for (std::string move; in >> move;) {
        int x, y;
        char rest;
        if (n == kMaxCells || sscanf(move.c_str(), "%d,%d%c", &x, &y, &rest) != 2 || x < 0 || y < 0 || x >= *side ||
            y >= *side) {
            *error = "bad move";
            return false;
        }
        xs[n] = x;
        ys[n++] = y;
    }
    for (auto &column : board)
        for (int &cell : column)
            cell = 0;
    for (int i = 0; i < n; i++) {
        if (board[xs[i]][ys[i]]) {
            *error = "a cell played twice";
            return false;
        }
        board[xs[i]][ys[i]] = (i % 2) == (n % 2) ? 1 : -1;
    }
    return true;
}

// Thinks on every won position of the file within the node budget;
// returns the exit status.
static int runTactics(const Options &opt)
{
    std::ifstream file(opt.tactics);
    if (!file) {
        fprintf(stderr, "cannot read %s\n", opt.tactics);
        return 2;
    }
    int solved = 0, total = 0, lineNo = 0;
    long long nodes = 0;
    double ms = 0;
    printf("%5s %7s %7s %5s %10s %9s\n", "line", "move", "score", "depth", "nodes", "ms");
    for (std::string line; std::getline(file, line);) {
        lineNo++;
        Board board;
        int side;
        const char *error;
        if (!readWonPosition(line, board, &side, &error)) {
            if (!error)
                continue;
            fprintf(stderr, "%s:%d: %s\n", opt.tactics, lineNo, error);
            return 2;
        }
        size = side;
        init();
        StrongLimits limits{};
        limits.turnMs = limits.matchMs = limits.timeLeftMs = -1;
        limits.maxNodes = opt.tacticsNodes;
        strongNewGame();
        StrongResult out;
        const auto t0 = std::chrono::steady_clock::now();
        strongThink(board, limits, &out);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const bool won = out.score > kMateBound;
        char move[16];
        snprintf(move, sizeof move, "%d,%d", out.move.x, out.move.y);
        printf("%5d %7s %7d %5d %10lld %9.1f%s\n", lineNo, move, out.score, out.depth, out.nodes, took,
               won ? " won" : "");
        fflush(stdout);
        solved += won;
        total++;
        nodes += out.nodes;
        ms += took;
    }
    printf("\nsolved %d of %d within %lld nodes each: %lld nodes, %.1f ms\n", solved, total, opt.tacticsNodes, nodes,
           ms);
    return 0;
}

int main(int argc, char **argv)
{
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    if (opt.cpuClock)
        clockSetSource(clockCpuNowMs);
    if (opt.tactics)
        return runTactics(opt);
    Result first[kNumPositions];
    int failures = runTable(opt, first);
    if (opt.twice) {
        // Each position starts a new game, so nothing the first pass left
        // behind may change a move, a score or even a node count.
        printf("\nsecond pass\n");
        Result second[kNumPositions];
        failures += runTable(opt, second);
        failures += compareTwice(first, second);
    }

    long long nodes = 0;
    double ms = 0;
    for (const Result &r : first)
        if (r.ran) {
            nodes += r.nodes;
            ms += r.ms;
        }
    printf("\ntotal: %lld nodes, %.1f ms, %.0f nodes per second\n", nodes, ms, ms > 0 ? nodes * 1000.0 / ms : 0.0);

    if (opt.turnMs > 0)
        printf("signature not checked (--turn-ms thinks on the clock)\n");
    else if (opt.only)
        printf("signature not checked (--only runs part of the table)\n");
    else
        failures += checkSignature(opt, first, failures);
    if (failures > 0)
        printf("FAILED: %d check(s)\n", failures);
    return failures > 0 ? 1 : 0;
}

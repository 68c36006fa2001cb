// Self-play games for training: the opening, the searched moves, the
// referee's judgement of each move and the records written at the end.
#include "selfPlay.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "strong/strong.h"
#include "trainingData.h"

namespace {

// Random moves land within this many cells of a stone, as a player's would.
constexpr int kRandomReach = 1;

// Each game draws from its own stream, so a game's stones do not depend on
// which other games the process played before it: the shards of a schedule
// play the games the whole schedule would.
std::mt19937_64 gameStream(uint64_t seed, int game)
{
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(game)};
    return std::mt19937_64(seq);
}

bool nearStone(const ToolBoard &b, int x, int y)
{
    for (int dx = -kRandomReach; dx <= kRandomReach; ++dx)
        for (int dy = -kRandomReach; dy <= kRandomReach; ++dy) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < b.size && ny < b.size && b.cell[nx][ny] != 0)
                return true;
        }
    return false;
}

// A random move may not end the game: no win, and no forbidden move for
// renju's black (which would lose).
bool quietMove(ToolBoard &b, int x, int y, int colour, GameRule rule)
{
    if (rule == kGameRenju && colour == kBlack && renjuForbiddenMove(b, x, y, kBlack))
        return false;
    b.cell[x][y] = colour;
    const bool wins = winsUnderRule(b, x, y, rule, kBlack);
    b.cell[x][y] = 0;
    return !wins;
}

ToolBoard boardOf(int size, const std::vector<Cell> &stones)
{
    ToolBoard b;
    b.size = size;
    for (size_t i = 0; i < stones.size(); ++i)
        b.cell[stones[i].x][stones[i].y] = colourOfStone(static_cast<int>(i));
    return b;
}

struct SelfPlayGame {
    std::vector<TrainingRecord> records;  // result not yet filled in
    int winner = 0;                       // kBlack, kWhite or 0 for a draw
    int moves = 0;                        // searched moves played
    const char *end = "";
};

// The position as the training file keeps it, side to move `colour`.
TrainingRecord recordOf(const ToolBoard &b, int colour, int rule, int score)
{
    TrainingRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = b.size;
    r.rule = rule;
    r.sideToMove = colour;
    r.score = score;
    for (int x = 0; x < b.size; ++x)
        for (int y = 0; y < b.size; ++y)
            if (b.cell[x][y] != 0)
                trainingSetStone(&r, b.cell[x][y] == kBlack ? 0 : 1, x, y);
    return r;
}

// One search of the position for the side `colour`, from a fresh search
// state with only the node budget to stop it.
StrongResult think(const ToolBoard &b, int colour, const SelfPlayOptions &o)
{
    static Board engineBoard;
    size = b.size;
    for (int x = 0; x < kMaxSide; ++x)
        for (int y = 0; y < kMaxSide; ++y)
            engineBoard[x][y] = x >= b.size || y >= b.size || b.cell[x][y] == 0 ? 0 : b.cell[x][y] == colour ? 1 : -1;
    StrongLimits limits{};
    limits.turnMs = limits.matchMs = limits.timeLeftMs = -1;
    limits.memoryBytes = kStrongMinMemory;
    limits.maxNodes = o.nodes;
    limits.rule = strongRuleOf(o.rule);
    StrongResult result;
    strongThink(engineBoard, limits, &result);
    return result;
}

// Plays from the opening to the end the referee would judge: a win under
// the rule (renju's black loses on a forbidden move), a full board or the
// move limit.
SelfPlayGame playOut(const SelfPlayOptions &o, int boardSize, const std::vector<Cell> &opening)
{
    const GameRule rule = gameRuleOf(o.rule);
    ToolBoard b = boardOf(boardSize, opening);
    int stones = static_cast<int>(opening.size());
    SelfPlayGame g;
    strongNewGame();
    for (;;) {
        const int colour = colourOfStone(stones);
        const StrongResult r = think(b, colour, o);
        g.records.push_back(recordOf(b, colour, strongRuleOf(o.rule), r.score));
        const int x = r.move.x, y = r.move.y;
        ++g.moves;
        if (rule == kGameRenju && colour == kBlack && renjuForbiddenMove(b, x, y, kBlack)) {
            g.winner = kWhite;
            g.end = "forbidden move";
            return g;
        }
        b.cell[x][y] = colour;
        ++stones;
        if (winsUnderRule(b, x, y, rule, kBlack)) {
            g.winner = colour;
            g.end = "five in a row";
            return g;
        }
        if (stones == boardSize * boardSize) {
            g.end = "board full";
            return g;
        }
        if (o.maxMoves > 0 && g.moves >= o.maxMoves) {
            g.end = "move limit";
            return g;
        }
    }
}

int resultFor(int winner, int colour)
{
    return winner == 0 ? 0 : winner == colour ? 1 : -1;
}

const char *ruleName(int bits)
{
    static const char *const names[] = {"freestyle", "standard", "renju", "caro", "caro with exact five"};
    return names[gameRuleOf(bits)];
}

// The game's opening stones, black first: the book's opening for game `g`
// (or one centre stone without a book), then the random moves, each next to
// a stone already there and neither winning nor, for renju's black,
// forbidden. The same seed and game give the same stones.
std::vector<Cell> selfPlayOpening(const SelfPlayOptions &o, const OpeningBook &book, int g)
{
    std::vector<Cell> stones;
    if (book.openings.empty())
        stones.push_back(Cell{book.size / 2, book.size / 2});
    else
        stones = book.openings[static_cast<size_t>(g) % book.openings.size()];
    const GameRule rule = gameRuleOf(o.rule);
    std::mt19937_64 rng = gameStream(o.seed, g);
    ToolBoard b = boardOf(book.size, stones);
    for (int i = 0; i < o.randomMoves; ++i) {
        const int colour = colourOfStone(static_cast<int>(stones.size()));
        std::vector<Cell> choices;
        for (int y = 0; y < b.size; ++y)
            for (int x = 0; x < b.size; ++x)
                if (b.cell[x][y] == 0 && nearStone(b, x, y) && quietMove(b, x, y, colour, rule))
                    choices.push_back(Cell{x, y});
        if (choices.empty())
            break;
        const Cell c = choices[rng() % choices.size()];
        b.cell[c.x][c.y] = colour;
        stones.push_back(c);
    }
    return stones;
}

}  // namespace

int runSelfPlay(const SelfPlayOptions &o, const OpeningBook &book)
{
    FILE *out = std::fopen(o.trainPath.c_str(), "wb");
    if (!out || !trainingWriteHeader(out)) {
        std::fprintf(stderr, "ostrel-referee: cannot write %s: %s\n", o.trainPath.c_str(), std::strerror(errno));
        if (out)
            std::fclose(out);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    int games = 0, wins[3] = {}, positions = 0;
    bool written = true;
    for (int game = o.shardIndex; game < o.games; game += o.shardCount) {
        const std::vector<Cell> opening = selfPlayOpening(o, book, game);
        SelfPlayGame g = playOut(o, book.size, opening);
        for (TrainingRecord &r : g.records) {
            r.result = resultFor(g.winner, r.sideToMove);
            written = written && trainingWrite(out, r);
        }
        ++games;
        ++wins[g.winner];
        positions += static_cast<int>(g.records.size());
        if (!o.quiet) {
            std::printf("game %d: %zu opening stones, %s (%s), %d moves\n", game + 1, opening.size(),
                        g.winner == kBlack ? "black wins" : g.winner == kWhite ? "white wins" : "draw", g.end,
                        g.moves);
            std::fflush(stdout);
        }
    }
    written = std::fclose(out) == 0 && written;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("selfplay: %d games", games);
    if (o.shardCount > 1)
        std::printf(" (shard %d/%d of %d)", o.shardIndex + 1, o.shardCount, o.games);
    std::printf(", %dx%d, %s, %lld nodes a move, %d random moves, seed %llu, openings %s\n", book.size, book.size,
                ruleName(o.rule), o.nodes, o.randomMoves, static_cast<unsigned long long>(o.seed),
                o.openingsPath.empty() ? "none (a centre stone)" : o.openingsPath.c_str());
    std::printf("results: black %d wins, white %d wins, %d draws\n", wins[kBlack], wins[kWhite], wins[0]);
    std::printf("positions: %d written to %s\n", positions, o.trainPath.c_str());
    // The rate goes to stderr: it is the machine's, not the games'.
    std::fprintf(stderr, "rate: %.1f s, %.0f positions an hour, %.0f games an hour\n", seconds,
                 seconds > 0 ? positions * 3600.0 / seconds : 0.0, seconds > 0 ? games * 3600.0 / seconds : 0.0);
    if (!written) {
        std::fprintf(stderr, "ostrel-referee: cannot write %s\n", o.trainPath.c_str());
        return 1;
    }
    return 0;
}

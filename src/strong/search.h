// The strong search: iterative deepening principal variation search over
// the incremental position, with a transposition table, killers, history,
// reductions of late quiet moves and a VCF check at the leaves.
#pragma once

#include "strong/position.h"
#include "strong/strong.h"

// Scores: a win found `n` plies from the root scores kMate - n.
constexpr int kMate = 30000;
constexpr int kMateBound = kMate - 1000; // beyond it, a score is a proved result
constexpr int kInfinity = kMate + 1;
// Threat searches at the root: ours once, the other side's once and then
// once after each of our best-ordered candidates when it has one.
constexpr int kRootVctThreats = 12;
// What a win by threats scores: proved against the answers the threat
// search knows (the fours' blocks, the cells that stop a straight four, the
// defender's fours), its length not counted.
constexpr int kVctWinScore = kMate - 2 * kRootVctThreats - 1;

struct SearchLimits {
    long long startMs;     // on clockNowMs()
    long long softMs;      // no iteration begins after this
    long long hardMs;      // the search stops here
    bool useClock;         // false: depth and node limits alone, every run the same
    int maxDepth;          // 0: no limit
    long long maxNodes;    // 0: no limit
    const bool *rootMoves; // [cell]: the moves the root may play; null for all
    bool rootSearched;     // the root searches its moves even when a straight
                           // four to make decides the game, so that a cell
                           // it may not play is never its answer
};

struct SearchOutcome {
    int move;
    int score;
    int depth;
    int selDepth;
    long long nodes;
    int pvLength;
    int pv[kStrongMaxPv];
};

// Sizes the transposition table to about `tableBytes` (at least a small
// floor) and empties it; returns the bytes it holds.
long long searchSetMemory(long long tableBytes);

// Has the next searches use only as much of the table as about `nodes`
// nodes fill (0 or less: all of it). Until the table is emptied the fit
// only grows, since entries stored under another fit are lost to it.
void searchFitTable(long long nodes);

// Forgets the table, killers and history.
void searchClear();

// Searches `pos` (the side to move chooses) by iterative deepening.
void searchRun(Position *pos, const SearchLimits &limits, SearchOutcome *out);

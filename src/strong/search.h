// The strong search: iterative deepening principal variation search over
// the incremental position, with a transposition table, killers, history,
// reductions of late quiet moves and a VCF check at the leaves.
#pragma once

#include "strong/position.h"
#include "strong/strong.h"

struct SearchContext;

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

constexpr int kMaxPly = 96;

struct TtEntry {
    uint32_t key;        // the key's high half: its low half chose the bucket
    int16_t score;
    int16_t move;
    int8_t depth;
    uint8_t bound;
    uint8_t age;         // the think that wrote it, counted modulo 256
    uint8_t unused;
    uint16_t generation; // the table's generation that wrote it; an older one reads as empty
    uint16_t unused2;
};

// Entries come in buckets of a cache line: a probe reads one line, and a
// store replaces the bucket's least useful entry (another generation's,
// else the shallowest, an entry from an earlier think counting as
// shallower), so deep results survive a flood of shallow ones.
constexpr int kBucketEntries = 4;
struct alignas(64) TtBucket {
    TtEntry entry[kBucketEntries];
};
static_assert(sizeof(TtBucket) == 64, "one bucket a cache line");

constexpr long long kTtMinBuckets = 1 << 8;

// The transposition table is the one block of memory sized at run time:
// its size comes from the manager's budget, known only once the game's
// INFO has come. Buckets are placed by the key modulo their count, so any
// count fits a budget; calloc hands back pages the system zeroes as they
// are touched, so only the part a search reaches is ever resident.
struct SearchTable {
    TtBucket fallback[kTtMinBuckets]; // the table when calloc refuses
    void *block;                      // what calloc gave, for free
    TtBucket *bucket;
    uint64_t buckets;
    // The buckets a search spreads over: no more than it can fill. Each
    // page of the table costs a fault the first time it is touched, and on
    // a fresh process a short think spread over the whole table would
    // spend much of its time in them.
    uint64_t used;
    // A game's moves get different times under a match clock, and so
    // different fits; entries placed under one fit are lost to another, so
    // within a game the fit only grows. An emptied table starts over.
    bool fitFresh;
    // Emptying a table of hundreds of megabytes would take longer than a
    // manager waits for START's OK on a busy machine, so the table is
    // emptied by starting a new generation: entries of any other read as
    // empty. Only when the count wraps is the memory really zeroed, and
    // calloc's zeroes are generation 0, never the current one.
    uint16_t generation;
    uint8_t age;
    bool sized;             // the think has sized it, for sizedFor bytes
    long long sizedFor;
};

// One search's working state: the limits it runs under, its counts, and
// the move ordering it learns.
struct SearchState {
    SearchContext *ctx;      // the context searched in: its table and threat searches
    const SearchLimits *limits;
    long long nodes;
    long long nextCheck;     // the node count at which the limits are read next
    int rootScore;           // the score of the root's best move so far
    bool stopped;
    int selDepth;            // the deepest ply reached
    bool passed[kMaxPly];    // [ply]: the move into the ply was a pass
    int killer[kMaxPly][2];
    int history[2][kPadCells];
    int pvLength[kMaxPly];
    int pv[kMaxPly][kMaxPly];
};

// Sizes the transposition table to about `tableBytes` (at least a small
// floor) and empties it; returns the bytes it holds.
long long searchSetMemory(SearchContext *ctx, long long tableBytes);

// Gives the table's memory back; the next think sizes a new one.
void searchFreeMemory(SearchContext *ctx);

// Has the next searches use only as much of the table as about `nodes`
// nodes fill (0 or less: all of it). Until the table is emptied the fit
// only grows, since entries stored under another fit are lost to it.
void searchFitTable(SearchContext *ctx, long long nodes);

// Forgets the table, killers and history.
void searchClear(SearchContext *ctx);

// Searches `pos` (the side to move chooses) by iterative deepening.
void searchRun(SearchContext *ctx, Position *pos, const SearchLimits &limits, SearchOutcome *out);

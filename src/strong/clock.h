// Ostrel Strong's clock: how long a think may take, the deadline every
// stage of it keeps to, and the match time the engine counts for itself.
#pragma once

#include <climits>

#include "strong/strong.h"

struct SearchContext;

// The think time of one move: the search may stop once a finished iteration
// has passed softMs, and every stage must stop at hardMs whatever it is
// doing. Both are measured from the start of the think, and softMs <= hardMs.
// A plan of 0 asks for the quick checks alone: a five, the block of a five,
// a short look for a win by fours.
struct TimePlan {
    long long softMs;
    long long hardMs;
};

// The plan for a move with `stones` stones already on a board of `cells`
// cells, under `limits`:
// - a turn limit gives a hard limit of the turn less a margin, and a soft
//   one of 60% of that; a turn time of 0 gives a plan of 0;
// - a match limit shares what is left of it, less a reserve, over the moves
//   a game under this rule and board still lasts, with a hard limit of a few
//   shares and never more than a fifth of what is left; what is left at or
//   below the quick-answer floor (a negative time_left included) gives a
//   plan of 0; with a turn limit too, the smaller of each wins;
// - with neither, about a second.
// A negative turn or match time counts as not given.
TimePlan planTime(const SearchContext *ctx, const StrongLimits &limits, int stones, int cells);

// What is left of the match before this move, from the engine's own count
// when the manager has not said: time_left less what the engine has used
// since it arrived, or the whole match less everything used this game.
// -1 when the match has no limit (or none was given).
long long matchLeftMs(const SearchContext *ctx, const StrongLimits &limits);

// A context's own count of match time: a new game starts it at 0, a fresh
// time_left from the manager sets what was used since back to 0, and each
// think charges what it took.
void clockNewGame(SearchContext *ctx);
void clockTimeLeftArrived(SearchContext *ctx);
void clockCharge(SearchContext *ctx, long long ms);

// Milliseconds on a monotonic clock. Tests may replace the clock with their
// own; null puts the real one back.
long long clockNowMs();
void clockSetSource(long long (*nowMs)());

#ifndef _WIN32
// The process's own processor time in milliseconds: a clock source that
// other work on the machine does not advance.
long long clockCpuNowMs();
#endif

// A moment on clockNowMs() past which a stage must stop, or kNoDeadline.
// Stages read it every so many nodes, never per node.
constexpr long long kNoDeadline = LLONG_MAX;

inline bool deadlinePassed(long long deadlineMs)
{
    return deadlineMs != kNoDeadline && clockNowMs() >= deadlineMs;
}

// What a threat search may spend: a node budget (0 for none) and a
// deadline, the clock read every kBudgetCheckEvery nodes and once at the
// first, for a search whose time may already be up.
constexpr long long kBudgetCheckEvery = 1024;

struct NodeBudget {
    long long nodes;
    long long maxNodes;
    long long deadlineMs;
    long long nextCheck; // the node count at which the clock is read next
    bool spent;          // out of nodes or out of time
};

inline NodeBudget nodeBudget(long long maxNodes, long long deadlineMs)
{
    return NodeBudget{0, maxNodes, deadlineMs, 0, false};
}

// Whether the budget is spent; reads the clock when its turn has come.
inline bool budgetSpent(NodeBudget *budget)
{
    if (budget->maxNodes && budget->nodes >= budget->maxNodes)
        budget->spent = true;
    if (!budget->spent && budget->nodes >= budget->nextCheck) {
        budget->nextCheck = budget->nodes + kBudgetCheckEvery;
        budget->spent = deadlinePassed(budget->deadlineMs);
    }
    return budget->spent;
}

// Ostrel Strong's search, as the move commands see it: one position in, one
// move out, within the limits the manager's clock and memory settings give.
// The design's engine never links this.
#pragma once

#include "common.h"
#include "protocol.h"

constexpr int kStrongMaxPv = 64;

// One search's own tables and state (strong/context.h). The calls below
// without a context use the engine's one; those ending in In take their own,
// so that searches in several threads run side by side.
struct SearchContext;

// The rule a game is played under. A manager's `INFO rule` is a set of
// bits: 1 exact five, 4 renju, 8 caro; the others (2, a continuous game)
// choose nothing. Renju wins over the rest. Caro alone (8) wins with six or
// more, or with exactly five unless the other side blocks both its ends;
// caro with exact five (9) wins with that five only.
enum StrongRule { kRuleFreestyle, kRuleStandard, kRuleRenju, kRuleCaro, kRuleCaroExact, kStrongRules };

// The rule the bits of `INFO rule` choose.
inline int strongRuleOf(int infoRule)
{
    if (infoRule < 0)
        return kRuleFreestyle;
    if (infoRule & 4)
        return kRuleRenju;
    if (infoRule & 8)
        return infoRule & 1 ? kRuleCaroExact : kRuleCaro;
    return infoRule & 1 ? kRuleStandard : kRuleFreestyle;
}

// The memory the engine holds with no budget from the manager, and the
// least it can work in: a smaller budget is raised to it.
constexpr long long kStrongDefaultMemory = 128LL << 20;
constexpr long long kStrongMinMemory = 16LL << 20;

// What one think may spend. Times in milliseconds; a negative turn or
// match time means the manager never gave it.
struct StrongLimits {
    int turnMs;              // per move; 0 asks for an answer at once
    int matchMs;             // the whole match; 0 means no match limit
    int timeLeftMs;          // of the match, before this move; kInfoUnset when not
                             // given, below 0 when the manager's tolerance is spent
    long long memoryBytes;   // for everything the engine holds; <= 0 means the default
    int maxDepth;            // deepest iteration; 0 for no limit (tests and bench)
    long long maxNodes;      // node budget; 0 for no limit (tests and bench)
    int rule;                // StrongRule; 0 freestyle
};

// The manager's settings as the search's limits. A setting no INFO gave is
// negative and passes through as "not given"; max_memory 0 (no limit) and
// unset both leave the engine its default tables. No depth or node limit:
// under a manager the clock decides.
inline StrongLimits strongLimitsOf(const GameInfo &info)
{
    StrongLimits limits{};
    limits.turnMs = info.timeout_turn;
    limits.matchMs = info.timeout_match;
    limits.timeLeftMs = info.time_left;
    limits.memoryBytes = info.max_memory;
    limits.rule = strongRuleOf(info.rule);
    return limits;
}

// The search's answer. Scores are seen from the side to move (1 on the
// board); a proved win or loss is reported as a mate score.
struct StrongResult {
    Coord move;       // an empty in-play cell
    int score;
    int depth;        // the last iteration completed
    int selDepth;     // the deepest ply the search reached
    long long nodes;
    int elapsedMs;
    int pvLength;
    Coord pv[kStrongMaxPv];  // the expected line, move first
};

// Forgets everything learned in the game so far (tables, history, the
// match time used): a new game begins.
void strongNewGame();
void strongNewGameIn(SearchContext *ctx);

// Gives back `ctx`'s transposition table; its next think sizes a new one.
void strongReleaseContext(SearchContext *ctx);

// Told that INFO stored the setting `key`: a fresh time_left restarts the
// engine's own count of the match time it has used.
void strongInfoSet(const char *key);
void strongInfoSetIn(SearchContext *ctx, const char *key);

// Chooses the move of side 1 on `board` (size by size in play, at least one
// empty cell; 1 the side to move's stones, -1 the other side's). `board` is
// not changed. Black, for renju, is the side with more stones; with equal
// counts the side to move is black (it moved first).
void strongThink(const Board &board, const StrongLimits &limits, StrongResult *result);
void strongThinkIn(SearchContext *ctx, const Board &board, const StrongLimits &limits, StrongResult *result);

// [x][y]: true for a cell the root must not play.
using CellMask = bool[kMaxSide][kMaxSide];

// strongThink with the cells of `excluded` left out of the root: neither a
// quick answer nor the search plays one, so that an analysis can ask for
// the best move besides those it has. Null leaves out nothing, as
// strongThink. When no move outside the mask can be searched (a five to
// block on an excluded cell), the answer may still be an excluded cell.
void strongThinkExcluding(const Board &board, const StrongLimits &limits, const CellMask *excluded,
                          StrongResult *result);
void strongThinkExcludingIn(SearchContext *ctx, const Board &board, const StrongLimits &limits,
                            const CellMask *excluded, StrongResult *result);

// Whether `score` is the win the root's threat search proved: a win whose
// length the threat search does not count.
bool strongUncountedWin(int score);

// Ostrel Strong's clock: the time plan of a move and the clock it is read on.
#include "strong/clock.h"

#include <chrono>
#include <climits>

// With no INFO at all the engine thinks about a second: long enough to play
// well, short enough for a person waiting on the move.
constexpr long long kDefaultTurnMs = 1000;
// Kept back from every limit for what the clock cannot see: starting to
// reply, the pipe, the manager's own bookkeeping.
constexpr long long kMarginMs = 30;
constexpr int kMarginPercent = 5;
// An iteration begun after this share of a turn limit would rarely finish
// before it, so none is begun.
constexpr int kTurnSoftPercent = 60;
// A match is planned as if this many stones were still to come, and never
// fewer than the floor's moves of ours: games end sooner than boards fill.
constexpr int kPlannedGameStones = 120;
constexpr int kMinMovesToPlan = 12;
// A hard move may take this many shares of the match: with at least 12
// moves planned, never more than a quarter of what is left.
constexpr int kHardShares = 3;
constexpr long long kNoLimit = LLONG_MAX;

static long long realNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static long long (*sNow)() = realNowMs;

long long clockNowMs()
{
    return sNow();
}

void clockSetSource(long long (*nowMs)())
{
    sNow = nowMs ? nowMs : realNowMs;
}

static long long lessMargin(long long ms)
{
    const long long left = ms - kMarginMs - ms * kMarginPercent / 100;
    return left > 0 ? left : 0;
}

static long long smaller(long long a, long long b)
{
    return a < b ? a : b;
}

// What is left of the match before this move: time_left, or the whole
// match while no time_left has come; -1 when the match has no limit (or
// none was given), since a time_left alone may be a manager's "unlimited".
static long long matchLeftMs(const StrongLimits &limits)
{
    if (limits.matchMs <= 0)
        return -1;
    return limits.timeLeftMs >= 0 ? limits.timeLeftMs : limits.matchMs;
}

// Our moves the rest of the match is shared over, with `stones` played on
// a board of `cells`.
static int movesToPlan(int stones, int cells)
{
    const int stonesLeft = smaller(kPlannedGameStones, cells) - stones;
    const int ours = stonesLeft / 2;
    return ours > kMinMovesToPlan ? ours : kMinMovesToPlan;
}

TimePlan planTime(const StrongLimits &limits, int stones, int cells)
{
    const long long matchLeft = matchLeftMs(limits);
    long long turn = limits.turnMs;
    if (turn < 0 && matchLeft < 0)
        turn = kDefaultTurnMs;
    if (turn == 0)
        return TimePlan{0, 0};
    long long soft = kNoLimit, hard = kNoLimit;
    if (turn > 0) {
        hard = lessMargin(turn);
        soft = hard * kTurnSoftPercent / 100;
    }
    if (matchLeft >= 0) {
        const long long left = lessMargin(matchLeft);
        const long long share = left / movesToPlan(stones, cells);
        soft = smaller(soft, share);
        hard = smaller(hard, share * kHardShares);
    }
    return TimePlan{smaller(soft, hard), hard};
}

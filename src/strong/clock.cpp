// Ostrel Strong's clock: the time plan of a move and the clock it is read on.
#include "strong/clock.h"

#include <chrono>

// With no INFO at all the engine thinks about a second: long enough to play
// well, short enough for a person waiting on the move.
constexpr long long kDefaultTurnMs = 1000;
// Kept back from every limit for what the clock cannot see: starting to
// reply, the pipe, the manager's own bookkeeping.
constexpr long long kMarginMs = 30;
constexpr int kMarginPercent = 5;
// A match is planned as if this many of our moves were still to come, and
// never fewer than the floor: games end sooner than boards fill.
constexpr int kPlannedGameStones = 120;
constexpr int kMinMovesToPlan = 12;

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

TimePlan planTime(const StrongLimits &limits, int stones, int cells)
{
    const bool matchClock = limits.matchMs > 0 && limits.timeLeftMs >= 0;
    long long turn = limits.turnMs >= 0 ? limits.turnMs : matchClock ? -1 : kDefaultTurnMs;
    if (turn == 0)
        return TimePlan{0, 0};
    long long hard = turn > 0 ? lessMargin(turn) : -1;
    long long soft = hard;
    if (matchClock) {
        int stonesLeft = (kPlannedGameStones < cells ? kPlannedGameStones : cells) - stones;
        int ourMoves = stonesLeft / 2;
        if (ourMoves < kMinMovesToPlan)
            ourMoves = kMinMovesToPlan;
        const long long left = lessMargin(limits.timeLeftMs);
        const long long share = left / ourMoves;
        // A hard move may take a few shares, never a big bite of what is left.
        const long long matchHard = share * 3 < left / 4 ? share * 3 : left / 4;
        soft = soft >= 0 && soft < share ? soft : share;
        hard = hard >= 0 && hard < matchHard ? hard : matchHard;
    }
    if (hard < 0)
        hard = 0;
    // Turn-limited: an iteration begun after 60% of the time would rarely
    // finish, so none is begun.
    if (soft == hard)
        soft = hard * 3 / 5;
    if (soft > hard)
        soft = hard;
    return TimePlan{soft, hard};
}

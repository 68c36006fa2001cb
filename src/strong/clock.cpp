// Ostrel Strong's clock: the time plan of a move, the engine's own count of
// its match time, and the clock it is read on.
#include "strong/clock.h"

#include <chrono>
#ifndef _WIN32
#include <ctime>
#endif

#include "strong/context.h"

// With no INFO at all the engine thinks about a second: long enough to play
// well, short enough for a person waiting on the move.
constexpr long long kDefaultTurnMs = 1000;
// Kept back from every limit for what the clock cannot see: starting to
// reply, the pipe, the manager's own bookkeeping, and a process that waits
// for a core on a busy machine between two readings of the clock.
// On a machine whose cores are all busy, the engine's last reading of the
// clock and the manager's reading of the reply are each a wait for a core
// away from the reply itself: a short turn keeps back a good part more.
constexpr long long kMarginMs = 30;
constexpr int kMarginPercent = 5;
constexpr long long kBusyMarginMs = 40;
constexpr int kBusyMarginPercent = 30;
// An iteration begun after this share of a turn limit would rarely finish
// before it, so none is begun (the search may stretch it when its best move
// is unstable).
constexpr int kTurnSoftPercent = 60;
// Kept back from a match for the moves a game plays past its expected
// length: a share of the match, at most a second. Each of those moves costs
// the pipes and the manager's readings even when it is answered at once.
constexpr int kReservePercent = 3;
constexpr long long kMaxReserveMs = 1000;
// At or below this much match time left past the reserve there is no time
// to search: the quick checks alone answer.
constexpr long long kQuickOnlyMs = 2 * kMarginMs;
// [StrongRule]: the stones a game under the rule lasts on a 15 by 15 board
// between engines that defend well; larger boards last a little longer.
// Overlines that win nothing and caro's blocked fives make games longer.
constexpr int kGameStones15[] = {70, 80, 70, 80, 80};
constexpr int kLargeBoardExtraStones = 10;
static_assert(sizeof(kGameStones15) / sizeof(kGameStones15[0]) == kStrongRules, "one entry per rule");
// However long the game has run, the rest of the match is shared over at
// least this many moves of ours: games outlast their expected length.
constexpr int kMinMovesToPlan = 10;
// A hard move may take this many shares of the match, and never more than
// a fifth of what is left.
constexpr int kHardShares = 4;
constexpr int kHardFraction = 5;
// What a move costs the match beyond the think the engine times: reading
// the request, writing the reply, the manager's side of the pipes.
constexpr long long kMoveOverheadMs = 5;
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

#ifndef _WIN32
long long clockCpuNowMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
#endif

void clockNewGame(SearchContext *ctx)
{
    ctx->matchUsedMs = 0;
}

void clockTimeLeftArrived(SearchContext *ctx)
{
    ctx->matchUsedMs = 0;
}

void clockCharge(SearchContext *ctx, long long ms)
{
    ctx->matchUsedMs += ms + kMoveOverheadMs;
}

static long long lessMargin(long long ms)
{
    const long long busy = ms * kBusyMarginPercent / 100;
    const long long left = ms - kMarginMs - ms * kMarginPercent / 100 - (busy < kBusyMarginMs ? busy : kBusyMarginMs);
    return left > 0 ? left : 0;
}

static long long smaller(long long a, long long b)
{
    return a < b ? a : b;
}

long long matchLeftMs(const SearchContext *ctx, const StrongLimits &limits)
{
    // A time_left alone may be a manager's "unlimited": only a match limit
    // makes it count.
    if (limits.matchMs <= 0)
        return -1;
    const long long given = limits.timeLeftMs != kInfoUnset ? limits.timeLeftMs : limits.matchMs;
    const long long left = given - ctx->matchUsedMs;
    return left > 0 ? left : 0;
}

// Our moves the rest of the match is shared over, with `stones` played on
// a board of `cells` under `rule`.
static int movesToPlan(int stones, int cells, int rule)
{
    const int ruleIndex = rule >= 0 && rule < kStrongRules ? rule : kRuleFreestyle;
    int gameStones = kGameStones15[ruleIndex] + (cells > 15 * 15 ? kLargeBoardExtraStones : 0);
    gameStones = smaller(gameStones, cells);
    const int ours = (gameStones - stones) / 2;
    return ours > kMinMovesToPlan ? ours : kMinMovesToPlan;
}

TimePlan planTime(const SearchContext *ctx, const StrongLimits &limits, int stones, int cells)
{
    const long long matchLeft = matchLeftMs(ctx, limits);
    long long turn = limits.turnMs;
    if (turn < 0 && matchLeft < 0)
        turn = kDefaultTurnMs;
    const long long reserve = smaller(static_cast<long long>(limits.matchMs) * kReservePercent / 100, kMaxReserveMs);
    if (turn == 0 || (matchLeft >= 0 && matchLeft <= reserve + kQuickOnlyMs))
        return TimePlan{0, 0};
    long long soft = kNoLimit, hard = kNoLimit;
    if (turn > 0) {
        hard = lessMargin(turn);
        soft = hard * kTurnSoftPercent / 100;
    }
    if (matchLeft >= 0) {
        const long long left = lessMargin(matchLeft - reserve);
        const long long share = left / movesToPlan(stones, cells, limits.rule);
        soft = smaller(soft, share);
        hard = smaller(hard, smaller(share * kHardShares, left / kHardFraction));
    }
    return TimePlan{smaller(soft, hard), hard};
}

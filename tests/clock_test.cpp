// Ostrel Strong's clock: the time plan for each mix of the manager's
// settings, worked out by hand, and the search keeping to it on a clock the
// test drives.
#include <gtest/gtest.h>

#include <climits>

#include "strong/clock.h"
#include "test_board.h"

namespace {

constexpr int kUnset = -1;  // a setting no INFO has given

struct PlanCase {
    const char *name;
    int turnMs, matchMs, timeLeftMs;
    int stones, cells;
    long long softMs, hardMs;
};

// Turn limits keep 30 ms and 5% back, and begin no iteration after 60% of
// what remains. A match keeps the same margin back from what is left, then
// shares it over (min(120, cells) - stones) / 2 moves of ours, at least 12;
// the hard limit is three shares.
const PlanCase kPlanCases[] = {
    // 1000 - 30 - 50 = 920; 920 * 60 / 100 = 552.
    {"turn only, 1 s", 1000, kUnset, kUnset, 0, 400, 552, 920},
    // 5000 - 30 - 250 = 4720; 4720 * 0.6 = 2832.
    {"turn only, 5 s", 5000, kUnset, kUnset, 30, 225, 2832, 4720},
    // 100 - 30 - 5 = 65; 65 * 0.6 = 39.
    {"turn only, 100 ms", 100, kUnset, kUnset, 10, 225, 39, 65},
    // 20 - 30 - 1 is below zero: nothing left after the margin.
    {"turn shorter than the margin", 20, kUnset, kUnset, 10, 225, 0, 0},
    // 2147483647 - 30 - 107374182 = 2040109435; * 0.6 = 1224065661.
    {"the largest turn", INT_MAX, kUnset, kUnset, 0, 400, 1224065661, 2040109435},
    // 180000 - 30 - 9000 = 170970 over 120 / 2 = 60 moves: 2849; 3 shares 8547.
    {"match only, at the start", kUnset, 180000, 180000, 0, 400, 2849, 8547},
    // 20000 - 30 - 1000 = 18970; (120 - 100) / 2 = 10 moves, raised to 12:
    // 1580; 3 shares 4740.
    {"match only, late: the floor of 12 moves", kUnset, 180000, 20000, 100, 225, 1580, 4740},
    // 60000 - 30 - 3000 = 56970 over (120 - 10) / 2 = 55 moves: 1035; 3105.
    {"match given, no time_left yet: the whole match is left", kUnset, 60000, kUnset, 10, 225, 1035, 3105},
    // 25 cells: 12 moves at most, and the floor; 9000 - 30 - 450 = 8520 / 12 = 710.
    {"match on a small board", kUnset, 9000, 9000, 0, 25, 710, 2130},
    // Turn 552 / 920 against match 2849 / 8547: the turn is the smaller.
    {"both, the turn limit binds", 1000, 180000, 180000, 0, 400, 552, 920},
    // Turn 2832 / 4720; match 30000 - 30 - 1500 = 28470 over (120 - 40) / 2 =
    // 40 moves: 711, 3 shares 2133.
    {"both, the match binds", 5000, 180000, 30000, 40, 225, 711, 2133},
    // Turn 2000: hard 1870 (2000 - 30 - 100), soft 1122; the match as above
    // gives a share of 711 and 3 shares 2133.
    {"both, soft from the match and hard from the turn", 2000, 180000, 30000, 40, 225, 711, 1870},
    // Turn 552 / 920; match 56874 - 30 - 2843 = 54001 over 60 moves: 900,
    // 3 shares 2700. The turn's 60% still stands under a share just short of
    // the turn's hard limit.
    {"both, a share just under the turn limit", 1000, 180000, 56874, 0, 400, 552, 920},
    // 100 - 30 - 5 = 65 over (120 - 60) / 2 = 30 moves: 2; 3 shares 6.
    {"time_left nearly gone", 5000, 180000, 100, 60, 225, 2, 6},
    {"time_left below the margin", 5000, 180000, 25, 60, 225, 0, 0},
    {"time_left zero", kUnset, 180000, 0, 60, 225, 0, 0},
    {"timeout_turn 0 answers at once", 0, kUnset, kUnset, 0, 400, 0, 0},
    {"timeout_turn 0 with a match clock", 0, 180000, 100000, 20, 225, 0, 0},
    {"nothing given: about a second", kUnset, kUnset, kUnset, 0, 400, 552, 920},
    // timeout_match 0 means no match limit, so a time_left is ignored.
    {"timeout_match 0 and time_left", kUnset, 0, 5000, 10, 225, 552, 920},
    {"timeout_match 0 with a turn limit", 2000, 0, 5000, 10, 225, 1122, 1870},
    // A time_left alone may be a manager's way of saying "unlimited".
    {"time_left without timeout_match", kUnset, kUnset, 5000, 10, 225, 552, 920},
    {"negative values count as not given", -5, -100, -7, 0, 400, 552, 920},
    {"a negative turn with a match clock", -300, 180000, 180000, 0, 400, 2849, 8547},
    {"a negative time_left: the whole match", kUnset, 180000, -50, 0, 225, 2849, 8547},
};

TEST(Clock, PlanTime)
{
    for (const PlanCase &c : kPlanCases) {
        StrongLimits limits{};
        limits.turnMs = c.turnMs;
        limits.matchMs = c.matchMs;
        limits.timeLeftMs = c.timeLeftMs;
        const TimePlan plan = planTime(limits, c.stones, c.cells);
        EXPECT_EQ(plan.softMs, c.softMs) << c.name;
        EXPECT_EQ(plan.hardMs, c.hardMs) << c.name;
    }
}

// A later time_left with less on the clock never plans more time: the plan
// shrinks as the match runs down, whatever the stones.
TEST(Clock, LessTimeLeftNeverPlansMore)
{
    StrongLimits limits{};
    limits.turnMs = kUnset;
    limits.matchMs = 180000;
    for (int stones : {0, 50, 110, 200}) {
        long long lastSoft = LLONG_MAX, lastHard = LLONG_MAX;
        for (int left = 180000; left >= 0; left -= 7919) {
            limits.timeLeftMs = left;
            const TimePlan plan = planTime(limits, stones, 400);
            EXPECT_LE(plan.softMs, lastSoft) << stones << " stones, " << left << " ms left";
            EXPECT_LE(plan.hardMs, lastHard) << stones << " stones, " << left << " ms left";
            EXPECT_LE(plan.hardMs * 4, left) << "a move may take at most a quarter of what is left";
            lastSoft = plan.softMs;
            lastHard = plan.hardMs;
        }
    }
}

// The clock source tests install is the one clockNowMs reads, and null
// brings back the real clock.
long long gFakeNow = 0;
long long fakeNow()
{
    return gFakeNow;
}

TEST(Clock, Source)
{
    gFakeNow = 123456789;
    clockSetSource(fakeNow);
    EXPECT_EQ(clockNowMs(), 123456789);
    gFakeNow = 5;
    EXPECT_EQ(clockNowMs(), 5);
    clockSetSource(nullptr);
    const long long a = clockNowMs();
    const long long b = clockNowMs();
    EXPECT_NE(a, 5);
    EXPECT_LE(a, b);
}

// A clock that moves on by one tick at every read, so the time the search
// sees depends only on how often it looks: one tick per look, and a look
// every fixed number of nodes.
constexpr long long kStartMs = 1000000;
constexpr long long kTickMs = 1;
long long gTicking = kStartMs;
long long tickingNow()
{
    const long long now = gTicking;
    gTicking += kTickMs;
    return now;
}

// The search keeps to the plan's hard limit: the last time it read is at
// most the hard limit past its first read, plus the few reads between the
// one that finds the limit passed and the reply (the iteration's own check
// and the elapsed time).
constexpr long long kReadsAfterTheLimit = 3;

bool sameCells(const Board &a, const Board &b)
{
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            if (a[x][y] != b[x][y])
                return false;
    return true;
}

TEST(Clock, SearchKeepsToTheHardLimitOnAFakeClock)
{
    const struct {
        const char *name;
        int turnMs, matchMs, timeLeftMs;
        std::initializer_list<Stone> stones;
    } cases[] = {
        {"empty board, 100 ms", 100, kUnset, kUnset, {}},
        {"one stone, 300 ms", 300, kUnset, kUnset, {{10, 10, -1}}},
        {"midgame, 200 ms", 200, kUnset, kUnset,
         {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}, {9, 11, 1}, {12, 9, -1}, {11, 12, 1}, {9, 9, -1}, {13, 8, 1}}},
        {"midgame, the match's clock", kUnset, 20000, 2000, {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}, {9, 11, 1}}},
        {"timeout_turn 0", 0, kUnset, kUnset, {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}}},
    };
    useSize(20);
    strongNewGame();
    for (const auto &c : cases) {
        Board board, before;
        makeBoard(board, c.stones);
        copyBoard(board, before);
        StrongLimits limits{};
        limits.turnMs = c.turnMs;
        limits.matchMs = c.matchMs;
        limits.timeLeftMs = c.timeLeftMs;
        limits.memoryBytes = 16 << 20;
        const TimePlan plan = planTime(limits, static_cast<int>(c.stones.size()), 400);
        gTicking = kStartMs;
        clockSetSource(tickingNow);
        StrongResult result;
        strongThink(board, limits, &result);
        const long long lastRead = gTicking - kTickMs;
        clockSetSource(nullptr);
        EXPECT_TRUE(isEmpty(before, result.move.x, result.move.y))
            << c.name << ": " << result.move.x << "," << result.move.y;
        EXPECT_TRUE(sameCells(board, before)) << c.name << ": the board changed";
        EXPECT_LE(lastRead - kStartMs, plan.hardMs + kReadsAfterTheLimit * kTickMs) << c.name;
        EXPECT_EQ(result.elapsedMs, lastRead - kStartMs) << c.name;
        if (plan.hardMs > 0) {
            EXPECT_GE(result.depth, 1) << c.name << ": no iteration finished";
        }
    }
}

}  // namespace

// Searches in two contexts at once, in two threads: each must answer
// exactly as it does alone, so nothing one search changes may be seen by
// the other.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "strong/context.h"
#include "strong/strong.h"
#include "test_board.h"

namespace {

// A position to think on: moves from black's first, under a rule.
struct ThinkCase {
    const char *name;
    int rule;
    std::vector<Coord> moves;
};

// Two positions searched side by side; each pair mixes rules, so that the
// threads read different shape tables and only one asks renju's checks.
struct PairCase {
    ThinkCase first, second;
};

const PairCase kPairs[] = {
    {{"freestyle opening", kRuleFreestyle, {{7, 7}, {8, 8}, {7, 8}, {7, 9}, {9, 7}, {6, 9}}},
     {"renju, black to move", kRuleRenju, {{7, 7}, {8, 7}, {7, 8}, {6, 6}, {8, 9}, {9, 8}}}},
    {{"caro", kRuleCaro, {{7, 7}, {7, 8}, {8, 8}, {9, 9}, {8, 6}, {6, 8}, {8, 7}}},
     {"standard", kRuleStandard, {{6, 6}, {7, 7}, {6, 8}, {8, 6}, {7, 6}, {8, 8}, {5, 7}}}},
};

// Enough nodes that the two searches overlap for a good while; fixed
// limits, so each answer depends on its position alone.
constexpr long long kNodes = 150000;

void boardOf(const ThinkCase &c, Board &b)
{
    makeBoard(b, {});
    const int n = static_cast<int>(c.moves.size());
    for (int i = 0; i < n; i++)
        b[c.moves[i].x][c.moves[i].y] = (i % 2) == (n % 2) ? 1 : -1;
}

void think(SearchContext *ctx, const ThinkCase &c, StrongResult *result)
{
    Board b;
    boardOf(c, b);
    StrongLimits limits{-1, 0, kInfoUnset, kStrongMinMemory, 0, kNodes, c.rule};
    strongNewGameIn(ctx);
    strongThinkIn(ctx, b, limits, result);
}

void expectSame(const StrongResult &alone, const StrongResult &together, const char *name)
{
    EXPECT_EQ(together.move.x, alone.move.x) << name;
    EXPECT_EQ(together.move.y, alone.move.y) << name;
    EXPECT_EQ(together.score, alone.score) << name;
    EXPECT_EQ(together.nodes, alone.nodes) << name;
    EXPECT_EQ(together.depth, alone.depth) << name;
    EXPECT_EQ(together.selDepth, alone.selDepth) << name;
    ASSERT_EQ(together.pvLength, alone.pvLength) << name;
    for (int i = 0; i < alone.pvLength; i++) {
        EXPECT_EQ(together.pv[i].x, alone.pv[i].x) << name << " ply " << i;
        EXPECT_EQ(together.pv[i].y, alone.pv[i].y) << name << " ply " << i;
    }
}

// Each context is some megabytes: kept off the stack.
SearchContext gContexts[2];

TEST(StrongContext, TwoThreadsSearchAsEachDoesAlone)
{
    useSize(15);
    for (const PairCase &pair : kPairs) {
        const ThinkCase *cases[2] = {&pair.first, &pair.second};
        StrongResult alone[2], together[2];
        for (int i = 0; i < 2; i++)
            think(&gContexts[i], *cases[i], &alone[i]);
        std::thread other(think, &gContexts[1], *cases[1], &together[1]);
        think(&gContexts[0], *cases[0], &together[0]);
        other.join();
        for (int i = 0; i < 2; i++) {
            // A search, not a quick answer, so that both threads run their
            // tables for a while.
            EXPECT_GT(alone[i].depth, 1) << cases[i]->name;
            expectSame(alone[i], together[i], cases[i]->name);
        }
    }
    for (SearchContext &ctx : gContexts)
        strongReleaseContext(&ctx);
}

} // namespace

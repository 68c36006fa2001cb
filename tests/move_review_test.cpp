// The review's classes of moves, by cases worked out by hand from the
// winning chance's formula: the thresholds, the engine's own move, and the
// proofs that override the chance.
#include <gtest/gtest.h>

#include <cmath>

#include "moveReview.h"
#include "strong/search.h"

namespace {

// The first two facts are scores, before and after the move; the loss is the drop between their
// chances, floored at 0. So 0 to -100 costs 0.500 - 0.378 = 0.122, and 200 to 300 costs nothing.
struct ClassCase {
    const char *name;
    MoveFacts facts;
    // Checked apart from the loss because a proof can override it: 0 to -50 costs only 0.062, yet
    // allowing a win by fours makes it a blunder.
    int moveClass;
    double loss;  // as worked out by hand, to 0.001
};

// 1/(1+e^(-s/200)) by hand: 0 -> 0.5, -8 -> 0.490, -30 -> 0.463,
// -100 -> 0.378, -200 -> 0.269, -400 -> 0.119, 300 -> 0.818.
const ClassCase kClassCases[] = {
    {"no change", {0, 0, false, false, false, false}, kClassBest, 0.0},
    {"a hair's loss", {0, -8, false, false, false, false}, kClassBest, 0.010},
    {"a small loss", {0, -30, false, false, false, false}, kClassGood, 0.037},
    {"an inaccuracy", {0, -100, false, false, false, false}, kClassInaccuracy, 0.122},
    {"a mistake", {0, -200, false, false, false, false}, kClassMistake, 0.231},
    {"a blunder", {0, -400, false, false, false, false}, kClassBlunder, 0.381},
    {"a proved win let go to even", {kMate - 5, 0, false, false, false, false}, kClassBlunder, 0.5},
    {"a gain", {200, 300, false, false, false, false}, kClassBest, 0.0},
    {"the engine's own move", {0, -400, true, false, false, false}, kClassBest, 0.0},
    {"a proved loss stays lost", {-(kMate - 4), -(kMate - 2), false, false, false, false}, kClassBest, 0.0},
    {"renju's forbidden move", {300, 300, false, true, false, false}, kClassBlunder, 0.818},
    {"a win by fours allowed", {0, -50, false, false, false, true}, kClassBlunder, 0.062},
    {"a win by fours missed, still won", {kMate - 3, kMate - 7, false, false, true, false}, kClassInaccuracy, 0.0},
    {"a win by fours thrown away", {kMate - 3, 300, false, false, true, false}, kClassBlunder, 0.182},
};

TEST(MoveReview, ClassesFollowTheChanceGivenAwayAndTheProofs)
{
    for (const ClassCase &c : kClassCases) {
        SCOPED_TRACE(c.name);
        // No real loss is negative, so a result left unwritten fails even in the cases that expect
        // 0.
        double loss = -1;
        EXPECT_EQ(classifyMove(c.facts, &loss), c.moveClass);
        EXPECT_NEAR(loss, c.loss, 0.001);
    }
}

TEST(MoveReview, ProvedResultsAreCertainAndScoresFollowTheScale)
{
    // Proofs are compared exactly, and scores 1 and 30 short of kMate are equally certain;
    // ordinary scores get a tolerance.
    EXPECT_EQ(winningChance(kMate - 1), 1.0);
    EXPECT_EQ(winningChance(kVctWinScore), 1.0);
    EXPECT_EQ(winningChance(-(kMate - 30)), 0.0);
    EXPECT_NEAR(winningChance(200), 0.731, 0.001);
    EXPECT_NEAR(winningChance(-400), 0.119, 0.001);
    // Exact as well, since e^0 is 1 and the formula gives 1/2.
    EXPECT_EQ(winningChance(0), 0.5);
}

TEST(MoveReview, AccuracyIsTheMeanChanceKept)
{
    SideSummary side{};
    // With no moves there is no mean to take, and the accuracy is 100.
    EXPECT_EQ(sideAccuracy(side), 100.0);
    // Zeroed, so the first move counts with a loss of 0.
    MoveReview r{};
    r.moveClass = kClassBest;
    summariseMove(r, &side);
    r.moveClass = kClassBlunder;
    r.loss = 0.5;
    summariseMove(r, &side);
    EXPECT_EQ(side.moves, 2);
    EXPECT_EQ(side.classes[kClassBest], 1);
    EXPECT_EQ(side.classes[kClassBlunder], 1);
    // The chances kept are 1 and 1 - 0.5, whose mean is 0.75.
    EXPECT_NEAR(sideAccuracy(side), 75.0, 1e-9);
}

}  // namespace

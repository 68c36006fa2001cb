// Position evaluation: window scores, the held score along a line and whole
// positions.
#include <gtest/gtest.h>

#include <vector>

#include "evaluate.h"
#include "test_board.h"

namespace {

using EvaluateTest = SizedBoardTest;

// Stones are x, y and value, 1 for the own side and -1 for the opponent; score is positive when
// the own side stands better.
struct PositionCase {
    const char *name;
    std::vector<Stone> stones;
    int score;
};

TEST_F(EvaluateTest, WholePositions)
{
    // A lone stone earns 10000 in each direction with room for it: four in the middle make 40000,
    // three at (1,1) make 30000. A pair gives 100000 along its row plus 10000 for each stone in
    // the other three directions, 160000 in all. The closed four gets nothing for its row: 12
    // times 10000 for its stones, less 3 times 10000 for the blocker, leaves 90000.
    const PositionCase cases[] = {
        {"empty board", {}, 0},
        {"own stone in the middle", {{10, 10, 1}}, 40000},
        {"opponent stone in the middle", {{10, 10, -1}}, -40000},
        {"own stone in the corner", {{0, 0, 1}}, 0},
        {"own stone next to the corner", {{1, 1, 1}}, 30000},
        {"two own stones side by side", {{10, 10, 1}, {11, 10, 1}}, 160000},
        {"two own stones two cells apart", {{3, 10, 1}, {6, 10, 1}}, 160000},
        {"own and opponent side by side", {{10, 10, 1}, {11, 10, -1}}, 0},
        {"open three", {{10, 10, 1}, {11, 10, 1}, {12, 10, 1}}, 1090000},
        {"four closed on one end",
         {{9, 10, -1}, {10, 10, 1}, {11, 10, 1}, {12, 10, 1}, {13, 10, 1}},
         90000},
    };
    for (const PositionCase &c : cases) {
        // A fresh board for each case, so no stone carries over into the next.
        Board b;
        makeBoard(b, {});
        for (const Stone &s : c.stones)
            b[s.x][s.y] = s.value;
        EXPECT_EQ(evaluate(b), c.score) << c.name;
    }
}

// Row 0 of an 8 by 8 board: window scores 0, +10000, 0, -10000. The -10000
// comes while +10000 is held and is lost; no other line scores.
TEST_F(EvaluateTest, OppositeScoreWhileHeldIsLost)
{
    useSize(8);
    Board b;
    makeBoard(b, {{1, 0, 1}, {6, 0, -1}});
    // The second window's 10000 is still held in the fourth, so the result is 10000 and not 0.
    EXPECT_EQ(evaluate(b), 10000);
}

TEST_F(EvaluateTest, HeldScoreAlongOneLine)
{
    // A held score gives way only to a larger one of its own sign, and settles in the third window
    // after it was taken. In 10000, 0, 0, 10000 the last is equal, not larger, so it is lost.
    const struct {
        const char *name;
        std::vector<int> windows;
        int line;
    } cases[] = {
        {"a larger score swallows the run", {10000, 0, 100000, 0, 10000, 10000}, 100000},
        {"settled in the fourth window, then a new run", {10000, 0, 0, 0, 10000}, 20000},
        {"the settling window counts only by replacing", {10000, 0, 0, 10000}, 10000},
        {"negative runs mirror positive ones", {-10000, -100000, 0, 0, 0, -10000}, -110000},
        {"the other sign is lost while held", {10000, -1000000, 0, 0}, 10000},
        {"held at the end of the line", {0, 0, -10000}, -10000},
        {"nothing taken", {0, 0, 0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        HeldScore held{0, 0, 0};
        for (int w : c.windows)
            heldScoreWindow(held, w);
        // The sum takes in a score still held when the line ends, which has not been settled yet.
        EXPECT_EQ(held.rowScore + held.lastScore, c.line) << c.name;
    }
}

TEST_F(EvaluateTest, WindowScores)
{
    // Counts are empty, own and opponent cells: five cells in p1, four of them in p2.
    const struct {
        PatternCount p1, p2;
        int bothEmpty, score;
    } cases[] = {
        {{{4, 1, 0}}, {{3, 1, 0}}, 1, 10000},
        {{{3, 2, 0}}, {{2, 2, 0}}, 1, 100000},
        {{{2, 3, 0}}, {{1, 3, 0}}, 1, 1000000},
        {{{2, 0, 3}}, {{1, 0, 3}}, 1, -1000000},
        {{{5, 0, 0}}, {{4, 0, 0}}, 1, 0},
        {{{1, 4, 0}}, {{0, 4, 0}}, 0, 0},   // a sleeping four decides nothing
        {{{2, 2, 1}}, {{1, 2, 1}}, 1, 0},   // both colours
        {{{1, 4, 0}}, {{0, 4, 0}}, 1, 1000000},  // an open four, out of the search's reach
        {{{1, 0, 4}}, {{0, 0, 4}}, 1, -1000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getScore(c.p1, c.p2, c.bothEmpty), c.score);
}

TEST_F(EvaluateTest, SwappingColoursNegatesAndBoundHolds)
{
    for (int n : {20, 15, 10}) {
        useSize(n);
        for (unsigned seed = 1; seed <= 10; seed++) {
            Board b, swapped;
            // The fill argument grows with the seed from 4 to 40, so both sparse and crowded
            // boards are tried.
            randomBoard(b, seed, 4 * static_cast<int>(seed));
            makeBoard(swapped, {});
            revertBoard(b, swapped);
            const int v = evaluate(b);
            EXPECT_EQ(evaluate(swapped), -v) << "size " << n << " seed " << seed;
            EXPECT_LE(v, kEvalBound);
            EXPECT_GE(v, -kEvalBound);
        }
    }
}

TEST_F(EvaluateTest, NoWindowsOnSmallBoards)
{
    useSize(4);
    Board b;
    // A side of four has no line long enough for five cells, so even adjacent stones score
    // nothing.
    makeBoard(b, {{1, 1, 1}, {1, 2, 1}, {2, 2, -1}});
    EXPECT_EQ(evaluate(b), 0);
}

}  // namespace

// The minimax search: forced moves at the root, worked examples, the
// cut-off's equivalence with plain minimax and the untouched board.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pickPoint.h"
#include "plain_minimax.h"
#include "search.h"
#include "test_board.h"

namespace {

using SearchTest = SizedBoardTest;

struct SearchCase {
    const char *name;
    std::vector<Stone> stones;
    int depth, width;
    int score;
    Coord move;
};

TEST_F(SearchTest, RootResults)
{
    std::vector<Stone> ownFive = {{5, 3, 1}, {6, 3, 1}, {7, 3, 1}, {8, 3, 1}, {4, 3, -1}};
    std::vector<Stone> otherFive = {{5, 3, -1}, {6, 3, -1}, {7, 3, -1}, {8, 3, -1}, {4, 3, 1}, {10, 10, 1}};
    std::vector<Stone> ownThree = {{5, 5, 1}, {6, 5, 1}, {7, 5, 1}, {12, 12, -1}, {13, 14, -1}};
    const SearchCase cases[] = {
        {"own five point", ownFive, kTurnDepth, kTurnWidth, kWinScore, {9, 3}},
        {"the other side's five point", otherFive, kTurnDepth, kTurnWidth, -kWinScore, {9, 3}},
        {"own open three", ownThree, kTurnDepth, kTurnWidth, kWinScore, {4, 5}},
        {"worked example, width 3",
         {{9, 9, 1}, {10, 10, -1}, {11, 10, -1}},
         2, 3, -110000, {9, 10}},
        {"worked example, width 4",
         {{10, 10, 1}, {11, 11, 1}, {9, 9, -1}, {8, 10, -1}, {12, 12, -1}},
         2, 4, -850000, {12, 10}},
    };
    for (const SearchCase &c : cases) {
        Board b;
        makeBoard(b, {});
        for (const Stone &s : c.stones)
            b[s.x][s.y] = s.value;
        int x = -1, y = -1;
        EXPECT_EQ(minMaxSearch(b, &x, &y, c.depth, c.depth, c.width, 0, 0), c.score) << c.name;
        EXPECT_EQ(x, c.move.x) << c.name;
        EXPECT_EQ(y, c.move.y) << c.name;
    }
}

TEST_F(SearchTest, ForcedValuesBelowTheRoot)
{
    Board b;
    makeBoard(b, {{5, 3, 1}, {6, 3, 1}, {7, 3, 1}, {8, 3, 1}, {10, 10, -1}, {11, 11, -1}});
    int x = -1, y = -1;
    // Depth 0, side 1 to move: the five decides before the evaluation.
    EXPECT_EQ(minMaxSearch(b, &x, &y, 0, 2, 8, 0, 0), kWinScore);
    // Depth 1, side -1 to move: side 1's five scores as lost for side -1,
    // although one five point could be blocked.
    EXPECT_EQ(minMaxSearch(b, &x, &y, 1, 2, 8, 0, 0), kWinScore);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

// The cut-off must not change plain minimax's score or move.
TEST_F(SearchTest, CutOffKeepsPlainMinimaxResult)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        useSize(seed % 3 == 0 ? 15 : 20);
        Board b;
        randomBoard(b, seed, 2 + static_cast<int>(seed % 4));
        const int depth = seed % 2 ? 3 : 4, width = 5;
        int x = -1, y = -1;
        Coord plain{-2, -2};
        const int v = minMaxSearch(b, &x, &y, depth, depth, width, 0, 0);
        EXPECT_EQ(v, plainMinimax(b, depth, width, &plain)) << "seed " << seed;
        EXPECT_EQ(x, plain.x) << "seed " << seed;
        EXPECT_EQ(y, plain.y) << "seed " << seed;
    }
}

// With allowPruning 1 and a bound the first candidate already reaches, the
// node still searches its second candidate, then returns the first's value.
TEST_F(SearchTest, PruningNodeStopsAfterSecondCandidate)
{
    Board b;
    makeBoard(b, {{10, 10, 1}, {11, 11, -1}});
    int x = -1, y = -1;
    const int full = minMaxSearch(b, &x, &y, 2, 4, 4, 0, 0);
    Coord c[kMaxWidth];
    ASSERT_GE(pickPoint(b, 1, 4, c), 2);
    Board first;
    std::memcpy(first, b, sizeof first);
    first[c[0].x][c[0].y] = 1;
    const int firstValue = minMaxSearch(first, &x, &y, 1, 4, 4, 0, 0);
    EXPECT_EQ(minMaxSearch(b, &x, &y, 2, 4, 4, firstValue, 1), firstValue);
    EXPECT_EQ(minMaxSearch(b, &x, &y, 2, 4, 4, kWinScore, 1), full);
    EXPECT_EQ(x, -1);  // no node below the root depth writes the move
}

TEST_F(SearchTest, BoardIsNotChanged)
{
    Board b, before;
    randomBoard(b, 5, 6);
    std::memcpy(before, b, sizeof before);
    int x = -1, y = -1;
    minMaxSearch(b, &x, &y, 4, 4, 6, 0, 0);
    EXPECT_EQ(std::memcmp(b, before, sizeof b), 0);
    EXPECT_EQ(b[x][y], 0);
}

TEST_F(SearchTest, FullAndNearlyFullBoards)
{
    useSize(3);
    Board b;
    makeBoard(b, {});
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 3; y++)
            b[x][y] = (x * 3 + y) % 2 ? 1 : -1;
    int x = -1, y = -1;
    EXPECT_EQ(minMaxSearch(b, &x, &y, kTurnDepth, kTurnDepth, kTurnWidth, 0, 0), 0);
    EXPECT_EQ(x, -1);
    b[1][2] = 0;
    EXPECT_EQ(minMaxSearch(b, &x, &y, kTurnDepth, kTurnDepth, kTurnWidth, 0, 0), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

}  // namespace

// Candidate selection: five-point and four-point scans, point scoring, top-N
// selection and the candidate policy.
#include <gtest/gtest.h>

#include <vector>

#include "common.h"
#include "pickPoint.h"
#include "test_board.h"

namespace {

using CandidatesTest = SizedBoardTest;

// Builds the stones (x, y) for a fixed y, in the order the x values are given. The value is taken
// as is, so a caller passes -1 to get the other side's stones.
std::vector<Stone> row(int y, std::initializer_list<int> xs, int value)
{
    std::vector<Stone> out;
    for (int x : xs)
        out.push_back({x, y, value});
    return out;
}

// Writes onto the board without clearing it, so the board must have been through makeBoard first;
// a later stone on the same cell replaces an earlier one.
void place(Board &b, const std::vector<Stone> &stones)
{
    for (const Stone &s : stones)
        b[s.x][s.y] = s.value;
}

// The cell is compared when found is nonzero; in the cases that expect 0 it is a filler {0, 0}.
struct FiveCase {
    const char *name;
    std::vector<Stone> stones;
    int found;
    Coord cell;
};

TEST_F(CandidatesTest, FivePointCases)
{
    // Stones are given for side 1; each case also runs with colours swapped
    // for side -1.
    std::vector<Stone> twoFives = row(15, {10, 11, 12, 13}, 1);
    // This four stands in column x = 2, with smaller coordinates than the row at y = 15. Expecting
    // (9, 15) therefore shows that a whole direction is scanned before the next one, rather than
    // each cell in all directions.
    for (int y : {2, 3, 4, 5})
        twoFives.push_back({2, y, 1});
    // The two windows of five that hold all four stones are x = 4..8 and x = 5..9. The stones at 4
    // and 9 spoil one window each, so no cell makes a five.
    std::vector<Stone> blockedWindow = row(3, {5, 6, 7, 8}, 1);
    blockedWindow.push_back({4, 3, -1});
    blockedWindow.push_back({9, 3, -1});
    // With x = 4 taken, the window 5..9 is the one left with four stones and a gap, which gives
    // (9, 3).
    std::vector<Stone> closedLeft = row(3, {5, 6, 7, 8}, 1);
    closedLeft.push_back({4, 3, -1});
    const FiveCase cases[] = {
        {"closed on the left, open on the right", closedLeft, 1, {9, 3}},
        {"open on both sides: the earlier neighbour", row(3, {5, 6, 7, 8}, 1), 1, {4, 3}},
        {"three, gap, one", row(3, {5, 6, 7, 9}, 1), 1, {8, 3}},
        {"only the other side's four", row(3, {5, 6, 7, 8}, -1), 0, {0, 0}},
        {"four own and one other in every window", blockedWindow, 0, {0, 0}},
        {"four ending at the board edge", row(3, {16, 17, 18, 19}, 1), 1, {15, 3}},
        {"a six counts", row(7, {0, 1, 2, 3, 5}, 1), 1, {4, 7}},
        {"direction 0 before direction 1", twoFives, 1, {9, 15}},
        {"a short diagonal holds no five", {{3, 0, 1}, {2, 1, 1}, {1, 2, 1}, {0, 3, 1}}, 0, {0, 0}},
    };
    for (const FiveCase &c : cases) {
        for (int side : {1, -1}) {
            Board b;
            makeBoard(b, {});
            // Multiplying by side swaps the colours for side -1, so the blocking stones change
            // along with the four and the expected cell stays the same.
            for (const Stone &s : c.stones)
                b[s.x][s.y] = s.value * side;
            Coord p{-1, -1};
            EXPECT_EQ(searchToFivePoint(b, side, &p), c.found) << c.name << " side " << side;
            if (c.found) {
                EXPECT_EQ(p.x, c.cell.x) << c.name << " side " << side;
                EXPECT_EQ(p.y, c.cell.y) << c.name << " side " << side;
            }
        }
    }
}

TEST_F(CandidatesTest, FivePointOnFullBoardLeavesPointAlone)
{
    // The size has to be set before the board is made and searched, since both go by the current
    // size.
    useSize(5);
    Board b;
    makeBoard(b, {});
    // Cells with an even x + y get -1, so both long diagonals are already complete fives of side
    // -1. The search must still return 0, because a five-point needs an empty cell to play on.
    for (int x = 0; x < 5; x++)
        for (int y = 0; y < 5; y++)
            b[x][y] = (x + y) % 2 ? 1 : -1;
    // -7 lies off the board, so a write to the point by a search that finds nothing would show.
    Coord p{-7, -7};
    EXPECT_EQ(searchToFivePoint(b, 1, &p), 0);
    EXPECT_EQ(searchToFivePoint(b, -1, &p), 0);
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, -7);
}

// In cells the first entry is the one that makes the open four, followed by the other replies;
// their order is part of what is tested. For o at 5, 6, 7 with the other side at 3, playing 8
// leaves 4 and 9 empty around four stones, so 8 comes before 4.
struct FourCase {
    const char *name;
    std::vector<Stone> stones;  // o = -1 (the side searched), others = 1
    int result;                 // for side -1; side 1 with colours swapped gives 1 or 0
    std::vector<Coord> cells;
};

TEST_F(CandidatesTest, FourPointCases)
{
    const int o = -1, t = 1;
    // Unlike row, this takes a value for each stone, so one row can mix both sides.
    auto line = [](std::initializer_list<std::pair<int, int>> xv) {
        std::vector<Stone> out;
        for (auto [x, v] : xv)
            out.push_back({x, 5, v});
        return out;
    };
    // The row three has two empty cells on both sides. The scan meets x = 3..8 first, two empties
    // before the stones, so 4 comes before 8, the reverse of the first case below.
    std::vector<Stone> twoThrees = line({{5, o}, {6, o}, {7, o}});
    for (int y : {10, 11, 12})
        twoThrees.push_back({15, y, o});
    const FourCase cases[] = {
        {"other, e, o o o, e, e", line({{3, t}, {5, o}, {6, o}, {7, o}}), 2, {{8, 5}, {4, 5}}},
        {"e, e, o o o, e, other", line({{4, o}, {5, o}, {6, o}, {8, t}}), 2, {{3, 5}, {7, 5}}},
        {"e, o, e, o o, e", line({{4, o}, {6, o}, {7, o}}), 3, {{5, 5}, {3, 5}, {8, 5}}},
        {"e, o o, e, o, e", line({{4, o}, {5, o}, {7, o}}), 3, {{6, 5}, {3, 5}, {8, 5}}},
        {"other, e, o o o, e, other", line({{3, t}, {5, o}, {6, o}, {7, o}, {9, t}}), 0, {}},
        {"three at the board edge", line({{0, o}, {1, o}, {2, o}}), 0, {}},
        {"four stones are no three", line({{5, o}, {6, o}, {7, o}, {8, o}}), 0, {}},
        {"row before column", twoThrees, 2, {{4, 5}, {8, 5}}},
        {"a six-cell diagonal at the corner", {{1, 4, o}, {2, 3, o}, {3, 2, o}}, 2, {{4, 1}, {0, 5}}},
        {"a five-cell diagonal never", {{1, 3, o}, {2, 2, o}, {3, 1, o}}, 0, {}},
    };
    for (const FourCase &c : cases) {
        Board b;
        makeBoard(b, {});
        place(b, c.stones);
        // Three entries are needed because a broken three reports its gap and both ends. They
        // start uninitialised, so the loop below reads just as many as the case lists.
        Coord p[3];
        ASSERT_EQ(searchToFourPoint(b, -1, p), c.result) << c.name;
        for (size_t i = 0; i < c.cells.size(); i++) {
            EXPECT_EQ(p[i].x, c.cells[i].x) << c.name << " cell " << i;
            EXPECT_EQ(p[i].y, c.cells[i].y) << c.name << " cell " << i;
        }
        // Side 1 reports the same open three once, with the cell that makes
        // the open four.
        Board swapped;
        makeBoard(swapped, {});
        revertBoard(b, swapped);
        Coord q[3];
        // The result for side -1 is the number of cells, 2 or 3, while side 1 gives a plain 1.
        // Callers can't treat the two return values alike.
        ASSERT_EQ(searchToFourPoint(swapped, 1, q), c.result ? 1 : 0) << c.name;
        if (c.result) {
            EXPECT_EQ(q[0].x, c.cells[0].x) << c.name;
            EXPECT_EQ(q[0].y, c.cells[0].y) << c.name;
        }
    }
}

struct GridCase {
    const char *name;
    std::vector<Stone> stones;
    std::vector<Stone> cells;  // expected grid value at each cell
};

TEST_F(CandidatesTest, PointScoreGrid)
{
    // The expected values fit a sum over four directions. An open direction gives 10000, so (10,
    // 10) on an empty board has 40000, while (1, 1) has 30000 because one of its diagonals is just
    // three cells long. Beside one own stone, that direction gives 100000 and the other three
    // 30000, making 130000. Next to two own stones it is 1000000 + 30000.
    const GridCase cases[] = {
        {"empty board", {}, {{10, 10, 40000}, {1, 1, 30000}, {0, 1, 10000}, {10, 0, 10000}, {0, 0, 0}}},
        {"one own stone",
         {{10, 10, 1}},
         {{11, 10, 130000}, {13, 10, 130000}, {10, 7, 130000}, {12, 12, 130000}, {8, 12, 130000},
          {14, 10, 40000}, {10, 6, 40000}, {6, 14, 40000}, {10, 10, 0}}},
        {"one opponent stone", {{10, 10, -1}}, {{11, 10, 40000}, {9, 9, 40000}, {10, 11, 40000}}},
        {"two own stones",
         {{10, 10, 1}, {11, 10, 1}},
         {{8, 10, 1030000}, {9, 10, 1030000}, {12, 10, 1030000}, {13, 10, 1030000}, {7, 10, 129999},
          {14, 10, 129999}}},
        {"two opponent stones",
         {{10, 10, -1}, {11, 10, -1}},
         {{8, 10, 130000}, {9, 10, 130000}, {12, 10, 130000}, {13, 10, 130000}}},
        {"own and opponent side by side", {{10, 10, 1}, {11, 10, -1}}, {{9, 10, 39999}, {12, 10, 30000}}},
    };
    for (const GridCase &c : cases) {
        Board b;
        makeBoard(b, {});
        place(b, c.stones);
        // The grid is left uninitialised on purpose of the check: scorePoints has to set each cell
        // read below, including the occupied ones.
        int score[kMaxSide][kMaxSide];
        scorePoints(b, score);
        for (const Stone &cell : c.cells)
            EXPECT_EQ(score[cell.x][cell.y], cell.value) << c.name << " at " << cell.x << "," << cell.y;
        for (const Stone &s : c.stones)
            EXPECT_EQ(score[s.x][s.y], 0) << c.name << ": an occupied cell scores 0";
    }
}

TEST_F(CandidatesTest, PointScoreIsZeroWithoutWindows)
{
    // No line on a 4 by 4 board can hold five cells, so even cells beside stones get nothing.
    useSize(4);
    Board b;
    makeBoard(b, {{1, 1, 1}, {2, 2, -1}});
    int score[kMaxSide][kMaxSide];
    scorePoints(b, score);
    // The loop runs to kMaxSide rather than 4, so the part of the grid outside the board must be
    // zeroed too.
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            EXPECT_EQ(score[x][y], 0);
}

TEST_F(CandidatesTest, SearchBestPointsIgnoresSide)
{
    Board b;
    // One stone against two makes the position uneven between the colours, so scoring it for the
    // other side could show up as a different list.
    makeBoard(b, {{10, 10, 1}, {12, 11, -1}, {9, 8, -1}});
    Coord a[10], c[10];
    ASSERT_EQ(searchBestPoints(b, 1, a, 10), 10);
    ASSERT_EQ(searchBestPoints(b, -1, c, 10), 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(a[i].x, c[i].x);
        EXPECT_EQ(a[i].y, c[i].y);
    }
}

// Returns the coordinates in selection order and drops the scores. The buffer has room for
// kMaxCells because getTopN may return fewer than n but the caller may ask for the whole board.
std::vector<std::pair<int, int>> topN(const int (&score)[kMaxSide][kMaxSide], int n)
{
    Point best[kMaxCells];
    const int got = getTopN(score, best, n);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < got; i++)
        out.push_back({best[i].x, best[i].y});
    return out;
}

using Cells = std::vector<std::pair<int, int>>;

TEST_F(CandidatesTest, TopNTieOrder)
{
    // With all scores equal, the result is purely the order in which the selection breaks ties. It
    // follows no coordinate order, and a change to the selection that still sorts correctly can
    // break this list and so change which candidates are kept.
    int score[kMaxSide][kMaxSide] = {};
    EXPECT_EQ(topN(score, 10),
              (Cells{{12, 14}, {6, 6}, {3, 2}, {1, 10}, {0, 14}, {0, 6}, {0, 2}, {0, 0}, {9, 19}, {1, 3}}));

    score[10][10] = score[9][9] = 500;
    // Equal scores are not taken in the order of their coordinates: (15, 15) precedes (3, 4). Once
    // the five raised cells are used up, the zeros follow, beginning with the same three cells as
    // on the flat grid.
    score[10][9] = score[3][4] = score[15][15] = 300;
    EXPECT_EQ(topN(score, 8), (Cells{{10, 10}, {9, 9}, {10, 9}, {15, 15}, {3, 4}, {12, 14}, {6, 6}, {3, 2}}));

    useSize(2);
    int flat[kMaxSide][kMaxSide] = {};
    EXPECT_EQ(topN(flat, 4), (Cells{{1, 0}, {0, 0}, {1, 1}, {0, 1}}));
}

TEST_F(CandidatesTest, TopNCountsAndValues)
{
    useSize(3);
    int score[kMaxSide][kMaxSide] = {};
    score[2][2] = 5;
    // Asking for 20 of 9 cells returns all 9, so callers must use the returned count.
    EXPECT_EQ(topN(score, 20).size(), 9u);
    EXPECT_EQ(topN(score, 0).size(), 0u);

    useSize(20);
    Board b;
    randomBoard(b, 11, 20);
    int grid[kMaxSide][kMaxSide];
    scorePoints(b, grid);
    Point best[kMaxCells];
    ASSERT_EQ(getTopN(grid, best, kMaxCells), 400);
    for (int i = 0; i < 400; i++) {
        // Checks that a cell's score and its coordinates stay together while entries are moved
        // about.
        EXPECT_EQ(best[i].value, grid[best[i].x][best[i].y]);
        if (i > 0) {
            EXPECT_LE(best[i].value, best[i - 1].value);
        }
    }
}

TEST_F(CandidatesTest, BuildMaxHeapRefusesPositionPastLength)
{
    Point heap[3] = {{0, 0, 1}, {0, 1, 5}, {0, 2, 9}};
    testing::internal::CaptureStdout();
    // Position 3 is past length 2, so the call prints the message and returns. The root 1 is
    // smaller than its child 5, so any sifting would have changed the values checked below.
    buildMaxHeap(heap, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: length exceeds limit(p > n).\n");
    EXPECT_EQ(heap[0].value, 1);
    EXPECT_EQ(heap[1].value, 5);
    // A parent equal to its lone child still swaps.
    Point pair[2] = {{1, 1, 4}, {2, 2, 4}};
    // Both values are 4, so the swap can be seen only in the coordinates: (2, 2) comes to the
    // root.
    buildMaxHeap(pair, 2, 0);
    EXPECT_EQ(pair[0].x, 2);
}

// expectedNum is the number of cells asked for. A forced reply may give fewer, as with one cell
// for a five when 8 were asked.
struct PickCase {
    const char *name;
    std::vector<Stone> stones;
    int side, expectedNum;
    Cells cells;
};

TEST_F(CandidatesTest, PickPointForcedOrderAndWorkedExample)
{
    // Side -1 is to move and has its own four at y = 12, yet the expected cell is (4, 3) from side
    // 1's four: side 1's five is looked for first, whoever moves.
    std::vector<Stone> bothFives = row(3, {5, 6, 7, 8}, 1);
    for (int x : {5, 6, 7, 8})
        bothFives.push_back({x, 12, -1});
    std::vector<Stone> threeAgainstFive = row(3, {5, 6, 7}, 1);
    for (int y : {10, 11, 12, 13})
        threeAgainstFive.push_back({15, y, -1});
    // The stone at (3, 5) leaves a single empty cell before the three, which puts (8, 5) ahead of
    // (4, 5).
    std::vector<Stone> opponentThree = row(5, {5, 6, 7}, -1);
    opponentThree.push_back({3, 5, 1});
    const PickCase cases[] = {
        {"both fives: side 1's first", bothFives, -1, 8, {{4, 3}}},
        {"the other five beats an open three", threeAgainstFive, 1, 8, {{15, 9}}},
        {"opponent's open three: after, then before", opponentThree, 1, 8, {{8, 5}, {4, 5}}},
        {"opponent's broken three", row(5, {4, 6, 7}, -1), 1, 8, {{5, 5}, {3, 5}, {8, 5}}},
        {"worked example for side -1",
         {{9, 9, 1}, {9, 10, 1}, {10, 10, -1}, {11, 10, -1}},
         -1,
         3,
         {{11, 9}, {10, 11}, {10, 9}}},
    };
    for (const PickCase &c : cases) {
        Board b;
        makeBoard(b, {});
        place(b, c.stones);
        Coord best[kMaxWidth];
        const int n = pickPoint(b, c.side, c.expectedNum, best);
        Cells got;
        for (int i = 0; i < n; i++)
            got.push_back({best[i].x, best[i].y});
        // Comparing whole lists checks the count, the cells and their order together.
        EXPECT_EQ(got, c.cells) << c.name;
    }
}

// Unforced nodes: side 1 takes the scoring of the board as it is, side -1
// the scoring of the board with colours swapped.
TEST_F(CandidatesTest, PickPointScoresForSideToMove)
{
    Board b, swapped;
    makeBoard(b, {{10, 10, 1}, {11, 11, -1}, {12, 10, -1}});
    makeBoard(swapped, {});
    revertBoard(b, swapped);
    Coord mine[8], theirs[8], ref[8];
    ASSERT_EQ(pickPoint(b, 1, 8, mine), 8);
    ASSERT_EQ(searchBestPoints(b, 1, ref, 8), 8);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(mine[i].x == ref[i].x && mine[i].y == ref[i].y) << i;
    ASSERT_EQ(pickPoint(b, -1, 8, theirs), 8);
    // searchBestPoints ignores its side argument, so the swapped board is what makes this the
    // scoring for side -1.
    ASSERT_EQ(searchBestPoints(swapped, 1, ref, 8), 8);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(theirs[i].x == ref[i].x && theirs[i].y == ref[i].y) << i;
}

// When the positively scored cells run out, the selection goes on into cells
// of score 0, stones included: those are passed over, keeping the order.
TEST_F(CandidatesTest, PickPointPassesOverOccupiedCells)
{
    // Sizes 3 and 4 have no window of five, so all scores are 0 and tie order alone decides; size
    // 20 mixes scored and zero cells.
    for (int n : {3, 4, 20}) {
        useSize(n);
        for (unsigned seed = 1; seed <= 12; seed++) {
            Board b;
            mixedBoard(b, seed, n == 20 ? 4 * static_cast<int>(seed) : 3);
            Coord forced[3];
            // A five or a three of either side would make pickPoint return forced cells, and the
            // order worked out below would no longer apply.
            ASSERT_FALSE(searchToFivePoint(b, 1, forced) || searchToFivePoint(b, -1, forced) ||
                         searchToFourPoint(b, 1, forced) || searchToFourPoint(b, -1, forced));
            int grid[kMaxSide][kMaxSide];
            scorePoints(b, grid);
            Point order[kMaxCells];
            const int all = getTopN(grid, order, kMaxCells);
            Cells expected;
            // Rebuilds the expected answer from the full ordering: the first ten empty cells, or
            // fewer when the board has fewer.
            for (int i = 0; i < all && expected.size() < 10; i++)
                if (b[order[i].x][order[i].y] == 0)
                    expected.push_back({order[i].x, order[i].y});
            for (int side : {1, -1}) {
                Coord best[kMaxWidth];
                const int got = pickPoint(b, side, 10, best);
                Cells gotCells;
                for (int i = 0; i < got; i++)
                    gotCells.push_back({best[i].x, best[i].y});
                // The expected list comes from the board's own colours, which is side 1's scoring.
                // For side -1 just the count and the emptiness of the cells are checked.
                if (side == 1) {
                    EXPECT_EQ(gotCells, expected) << "size " << n << " seed " << seed;
                }
                EXPECT_EQ(got, min(10, countEmpty(b))) << "size " << n << " seed " << seed;
                for (const auto &c : gotCells)
                    EXPECT_EQ(b[c.first][c.second], 0);
            }
        }
    }
}

}  // namespace

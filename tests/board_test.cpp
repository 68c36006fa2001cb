// Board model: cell helpers, line geometry, pattern counts, the window walk
// and the board display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common.h"
#include "test_board.h"

namespace {

using BoardTest = SizedBoardTest;

TEST_F(BoardTest, InBoardFollowsCurrentSizeNotArray)
{
    // The size drops below the array's side, so index 15 is still valid storage but off the board.
    // The cells tested here are the last one in play, 14, and the first ones past it.
    useSize(15);
    EXPECT_EQ(inBoard(14, 14), 1);
    EXPECT_EQ(inBoard(0, 0), 1);
    EXPECT_EQ(inBoard(15, 0), 0);
    EXPECT_EQ(inBoard(0, 15), 0);
    EXPECT_EQ(inBoard(-1, 3), 0);
}

TEST_F(BoardTest, CellTestsAnswerZeroOffBoardWhateverArrayHolds)
{
    useSize(15);
    Board b;
    // The first three entries lie inside the array but outside a 15 by 15 board. Each holds
    // exactly the value its helper looks for (0, 1 and -1), so only the bounds test can make the
    // answer 0.
    makeBoard(b, {{15, 0, 0}, {16, 3, 1}, {0, 15, -1}, {3, 3, 0}, {4, 4, 1}, {5, 5, -1}});
    EXPECT_EQ(isEmpty(b, 15, 0), 0);
    EXPECT_EQ(isSelf(b, 16, 3), 0);
    EXPECT_EQ(isOpponent(b, 0, 15), 0);
    EXPECT_EQ(isEmpty(b, -1, -1), 0);
    EXPECT_EQ(isEmpty(b, 3, 3), 1);
    EXPECT_EQ(isSelf(b, 4, 4), 1);
    EXPECT_EQ(isOpponent(b, 5, 5), 1);
    EXPECT_EQ(isSelf(b, 5, 5), 0);
    EXPECT_EQ(isOpponent(b, 4, 4), 0);
}

TEST_F(BoardTest, SideAndNumberHelpers)
{
    EXPECT_EQ(getOp(0), 0);
    EXPECT_EQ(getOp(1), -1);
    EXPECT_EQ(getOp(-1), 1);
    EXPECT_EQ(max(3, 3), 3);
    EXPECT_EQ(max(-4, 2), 2);
    EXPECT_EQ(min(-2, 5), -2);
    EXPECT_EQ(min(7, 7), 7);
}

TEST_F(BoardTest, RevertBoardSwapsColoursOfInPlayCells)
{
    Board b, r;
    makeBoard(b, {{2, 3, 1}, {4, 4, -1}});
    revertBoard(b, r);
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++) {
            // Own and opposing stones trade signs and an empty cell stays 0. The loop stops at
            // size because r is never initialised and its cells out of play mean nothing.
            const int expected = (x == 2 && y == 3) ? -1 : (x == 4 && y == 4) ? 1 : 0;
            EXPECT_EQ(r[x][y], expected) << x << "," << y;
        }
}

TEST_F(BoardTest, CopyResetAndRevertTouchOnlyInPlayCells)
{
    Board b, target;
    makeBoard(b, {{1, 1, 1}});
    // The stone on 17,17 is out of play once the size is 15, so it must survive both the copy and
    // the reset. The one on 2,2 is in play and must be overwritten by the empty cell of b.
    makeBoard(target, {{17, 17, -1}, {2, 2, 1}});
    useSize(15);
    copyBoard(b, target);
    EXPECT_EQ(target[1][1], 1);
    EXPECT_EQ(target[2][2], 0);
    EXPECT_EQ(target[17][17], -1);
    resetBoard(target);
    EXPECT_EQ(target[1][1], 0);
    EXPECT_EQ(target[17][17], -1);

    // With no cells in play, the three calls must write nothing. b is empty at 0,0, so a stray
    // copy, revert or reset would turn the 1 there into 0.
    size = 0;
    makeBoard(target, {{0, 0, 1}});
    copyBoard(b, target);
    revertBoard(b, target);
    resetBoard(target);
    EXPECT_EQ(target[0][0], 1);
}

TEST_F(BoardTest, GenerateBoardAlternatesFromFirstSide)
{
    Board b;
    makeBoard(b, {});
    const Coord moves[] = {{7, 7}, {7, 8}, {8, 8}};
    generateBoard(b, moves, 3, -1);
    EXPECT_EQ(b[7][7], -1);
    EXPECT_EQ(b[7][8], 1);
    EXPECT_EQ(b[8][8], -1);
    // A count of 0 must place nothing. The first side is now 1, so a stone wrongly placed on 7,7
    // would flip the -1 already there.
    generateBoard(b, moves, 0, 1);
    EXPECT_EQ(b[7][7], -1);
}

using StartList = std::vector<std::pair<int, int>>;

// Reads only the first startNum[d] entries of a direction, since entries past that count can be
// left over from a larger size.
StartList startsOf(int d)
{
    StartList out;
    for (int k = 0; k < startNum[d]; k++)
        out.push_back({start[d][k].x, start[d][k].y});
    return out;
}

TEST_F(BoardTest, LineStartsOfSizeThree)
{
    useSize(3);
    EXPECT_EQ(startNum[0], 3);
    EXPECT_EQ(startNum[1], 3);
    // A diagonal starts on either of two edges that share a corner, so there are 3 + 3 - 1 = 5
    // starts. Direction 2 starts on the bottom row and the left column, direction 3 on the bottom
    // row and the right column.
    EXPECT_EQ(startNum[2], 5);
    EXPECT_EQ(startNum[3], 5);
    EXPECT_EQ(startsOf(0), (StartList{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(startsOf(1), (StartList{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(startsOf(2), (StartList{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(startsOf(3), (StartList{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST_F(BoardTest, LineCountsPerSize)
{
    const struct {
        int n, straight, diagonal;
    } cases[] = {{1, 1, 1}, {15, 15, 29}, {20, 20, 39}};
    for (const auto &c : cases) {
        useSize(c.n);
        EXPECT_EQ(startNum[0], c.straight) << c.n;
        EXPECT_EQ(startNum[1], c.straight) << c.n;
        EXPECT_EQ(startNum[2], c.diagonal) << c.n;
        EXPECT_EQ(startNum[3], c.diagonal) << c.n;
    }
    useSize(1);
    for (int d = 0; d < kDirections; d++)
        EXPECT_EQ(startsOf(d), (StartList{{0, 0}})) << d;
}

// Walks every line of every direction and counts the visits of each cell:
// each in-play cell lies on exactly one line of each direction, and every
// start point lies on the board with the cell before it off the board.
TEST_F(BoardTest, EveryCellOnExactlyOneLinePerDirection)
{
    for (int n : {20, 15, 7, 2}) {
        useSize(20);
        useSize(n);  // a smaller size after a larger one leaves stale entries unread
        for (int d = 0; d < kDirections; d++) {
            int visits[kMaxSide][kMaxSide] = {};
            for (int k = 0; k < startNum[d]; k++) {
                const Coord s = start[d][k];
                ASSERT_TRUE(inBoard(s.x, s.y));
                // Stepping back from a start must leave the board. Otherwise the line would begin
                // partway along and miss its first cells.
                EXPECT_FALSE(inBoard(s.x - directX[d], s.y - directY[d]));
                for (int x = s.x, y = s.y; inBoard(x, y); x += directX[d], y += directY[d])
                    visits[x][y]++;
            }
            for (int x = 0; x < n; x++)
                for (int y = 0; y < n; y++)
                    ASSERT_EQ(visits[x][y], 1) << "size " << n << " d " << d << " cell " << x << "," << y;
        }
    }
}

// Slot 0 counts empty cells, slot 1 own stones (1) and slot 2 opposing stones (-1). Other values,
// such as 9 and 2, must leave the counts alone.
TEST_F(BoardTest, PatternCountSlots)
{
    const struct {
        int type;
        PatternCount after;
    } cases[] = {{0, {{1, 0, 0}}}, {1, {{0, 1, 0}}}, {-1, {{0, 0, 1}}}, {9, {{0, 0, 0}}}, {2, {{0, 0, 0}}}};
    for (const auto &c : cases) {
        PatternCount p{{0, 0, 0}};
        addOne(p, c.type);
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(p.num[s], c.after.num[s]) << "type " << c.type;
        minusOne(p, c.type);
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(p.num[s], 0) << "type " << c.type;
    }
    // Counts are not clamped at zero: removing from an empty count gives -1.
    PatternCount p{{0, 0, 0}};
    minusOne(p, 0);
    EXPECT_EQ(p.num[0], -1);
}

// A copy of one window's values, kept for checking after the walk. x,y is the last of its five
// cells and j that cell's index on the line. p1 counts all five cells, p2 the first four.
// bothEmpty is 1 when the last cell and the cell just before the window are both on the board and
// empty.
struct SeenWindow {
    int d, j, x, y;
    PatternCount p1, p2;
    int bothEmpty;
};

// Runs the walk with three callbacks (line begin, window, line end) and returns the windows in
// visiting order. The begin and end totals are written only when a pointer is given, and replace
// the old value instead of adding to it.
std::vector<SeenWindow> collectWindows(const Board &board, int *lineBegins = nullptr, int *lineEnds = nullptr)
{
    std::vector<SeenWindow> out;
    int begins = 0, ends = 0;
    walkWindows(
        board, [&](int, int, int) { begins++; },
        [&](const Window &w) { out.push_back({w.d, w.j, w.x, w.y, w.pattern1, w.pattern2, w.bothEmpty}); },
        [&](int, int, int) { ends++; });
    if (lineBegins)
        *lineBegins = begins;
    if (lineEnds)
        *lineEnds = ends;
    return out;
}

TEST_F(BoardTest, WindowWalkOnSevenCellLine)
{
    // Row y = 0 of a 7 by 7 board: empty, own, own, empty, empty, empty, empty.
    useSize(7);
    Board b;
    makeBoard(b, {{1, 0, 1}, {2, 0, 1}});
    std::vector<SeenWindow> row;
    for (const SeenWindow &w : collectWindows(b))
        if (w.d == 0 && w.y == 0)
            row.push_back(w);
    ASSERT_EQ(row.size(), 3u);
    const struct {
        int p1[3], p2[3], bothEmpty;
    } expected[] = {{{3, 2, 0}, {2, 2, 0}, 0}, {{3, 2, 0}, {2, 2, 0}, 1}, {{4, 1, 0}, {3, 1, 0}, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(row[i].j, 4 + i);
        for (int s = 0; s < 3; s++) {
            EXPECT_EQ(row[i].p1.num[s], expected[i].p1[s]) << "window " << 4 + i;
            EXPECT_EQ(row[i].p2.num[s], expected[i].p2[s]) << "window " << 4 + i;
        }
        EXPECT_EQ(row[i].bothEmpty, expected[i].bothEmpty) << "window " << 4 + i;
    }
}

TEST_F(BoardTest, WindowWalkLineAndWindowCounts)
{
    Board b;
    makeBoard(b, {});
    int begins = 0, ends = 0;
    const std::vector<SeenWindow> all = collectWindows(b, &begins, &ends);
    // Only lines of at least five cells are walked: 20 rows, 20 columns and 31 diagonals each way,
    // 102 in all. A line of n cells has n - 4 windows, which gives 640 straight and 512 diagonal
    // ones, 1152 together.
    EXPECT_EQ(begins, 102);
    EXPECT_EQ(ends, 102);
    ASSERT_EQ(all.size(), 1152u);
    for (const SeenWindow &w : all) {
        EXPECT_EQ(w.p1.num[0], 5);
        EXPECT_EQ(w.p2.num[0], 4);
        // The window ending at index 4 starts at the line's first cell, so the cell before it is
        // off the board and it can't be open.
        EXPECT_EQ(w.bothEmpty, w.j == 4 ? 0 : 1);
    }
    // A line of exactly five cells has one window, never open.
    useSize(5);
    int fives = 0;
    for (const SeenWindow &w : collectWindows(b, &begins)) {
        EXPECT_EQ(w.bothEmpty, 0);
        fives++;
    }
    EXPECT_EQ(fives, 12);  // five rows, five columns, two long diagonals
    // No line reaches five cells here, so even the begin and end callbacks must stay silent.
    useSize(4);
    EXPECT_TRUE(collectWindows(b, &begins, &ends).empty());
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(ends, 0);
}

// The incremental counts must equal a recount of each window from scratch.
TEST_F(BoardTest, WindowWalkMatchesRecountOnRandomBoards)
{
    for (int n : {20, 15, 9}) {
        useSize(n);
        for (unsigned seed = 1; seed <= 6; seed++) {
            Board b;
            // The seed also sets the stone density, from 15 for seed 1 to 90 for seed 6, so both
            // sparse and crowded windows are recounted.
            randomBoard(b, seed, 15 * static_cast<int>(seed));
            for (const SeenWindow &w : collectWindows(b)) {
                PatternCount p1{{0, 0, 0}}, p2{{0, 0, 0}};
                const int dx = directX[w.d], dy = directY[w.d];
                for (int c = 0; c < 5; c++) {
                    // Counts back from the window's last cell: c = 0 is four steps before it and c
                    // = 4 is the cell itself, which p2 leaves out.
                    const int v = b[w.x - (4 - c) * dx][w.y - (4 - c) * dy];
                    addOne(p1, v);
                    if (c < 4)
                        addOne(p2, v);
                }
                // isEmpty answers 0 off the board, so a window at the start of a line needs no
                // separate bounds check.
                const int be = isEmpty(b, w.x, w.y) && isEmpty(b, w.x - 5 * dx, w.y - 5 * dy);
                for (int s = 0; s < 3; s++) {
                    ASSERT_EQ(w.p1.num[s], p1.num[s]);
                    ASSERT_EQ(w.p2.num[s], p2.num[s]);
                }
                ASSERT_EQ(w.bothEmpty, be);
            }
        }
    }
}

TEST_F(BoardTest, ShowBoardDrawsRowsTopDown)
{
    useSize(3);
    Board b;
    makeBoard(b, {{0, 0, 1}, {2, 1, -1}});
    testing::internal::CaptureStdout();
    showBoard(b, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // x runs to the right and y upwards, so the highest row prints first. Own stones show as O and
    // opposing ones as X.
    EXPECT_EQ(out,
              "\n"
              " 2   .  .  . \n"
              " 1   .  .  X \n"
              " 0   O  .  . \n"
              "     0  1  2 \n\n");
}

TEST_F(BoardTest, ShowBoardWithScorePrintsScoreUnderEachCell)
{
    useSize(2);
    Board b;
    makeBoard(b, {{1, 0, -1}});
    int score[kMaxSide][kMaxSide] = {};
    // The two scores differ along y only, so a display that swapped x and y would put 40000 in the
    // wrong place. It belongs in the upper row, left column.
    score[0][1] = 40000;
    score[0][0] = 7;
    testing::internal::CaptureStdout();
    showBoardWithScore(b, score, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "\n"
              "\n 1     [.]      [.]   \n"
              "      40000        0 \n"
              "\n 0     [.]      [X]   \n"
              "          7        0 \n"
              "        0        1    \n\n");
}

TEST_F(BoardTest, ShowBoardClearsWithEscapeSequenceOnlyWhenAsked)
{
    useSize(20);
    Board b;
    makeBoard(b, {});
    testing::internal::CaptureStdout();
    showBoard(b, 1);
    const std::string cleared = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the clear and cursor-home sequences, followed by the top row's label.
    EXPECT_EQ(cleared.rfind("\033[2J\033[H\n19  ", 0), 0u);
    EXPECT_NE(cleared.find("    0  1  2  3"), std::string::npos);
    EXPECT_NE(cleared.find("18 19 \n\n"), std::string::npos);
}

}  // namespace

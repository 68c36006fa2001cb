// Ostrel Strong's analysis lines: the think with cells left out of its
// root, and the lines built from it, on positions whose answers are known.
#include <gtest/gtest.h>

#include <vector>

#include "strong/lines.h"
#include "strong/position.h"
#include "strong/renju.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "test_board.h"

namespace {

StrongLimits depthLimits(int rule)
{
    return StrongLimits{-1, 0, -1, 0, 4, 0, rule};
}

bool sameCell(Coord a, Coord b)
{
    return a.x == b.x && a.y == b.y;
}

bool among(Coord c, const std::vector<Coord> &cells)
{
    for (const Coord &o : cells)
        if (sameCell(c, o))
            return true;
    return false;
}

// An opening of the design's bench, side 1 to move, nothing forced.
void quietMiddle(Board &b)
{
    useSize(20);
    makeBoard(b, {{10, 10, 1}, {11, 11, -1}, {10, 11, 1}, {10, 12, -1}, {12, 10, 1}, {9, 12, -1}});
}

TEST(StrongLines, TheRootPlaysOnlyCellsOutsideTheMask)
{
    Board b;
    quietMiddle(b);
    // Everything left out but three cells near the stones, away from the
    // best ones.
    const std::vector<Coord> open = {{8, 9}, {12, 13}, {13, 12}};
    static CellMask excluded;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            excluded[x][y] = !among(Coord{x, y}, open);
    strongNewGame();
    StrongResult r;
    strongThinkExcluding(b, depthLimits(kRuleFreestyle), &excluded, &r);
    EXPECT_TRUE(among(r.move, open)) << r.move.x << "," << r.move.y;
    EXPECT_TRUE(among(r.pv[0], open));
}

TEST(StrongLines, NoMaskThinksAsStrongThink)
{
    Board b;
    quietMiddle(b);
    StrongResult plain, masked;
    strongNewGame();
    strongThink(b, depthLimits(kRuleFreestyle), &plain);
    static CellMask none;
    strongNewGame();
    strongThinkExcluding(b, depthLimits(kRuleFreestyle), &none, &masked);
    EXPECT_TRUE(sameCell(plain.move, masked.move));
    EXPECT_EQ(plain.score, masked.score);
    EXPECT_EQ(plain.nodes, masked.nodes);
}

TEST(StrongLines, EachLineIsANewEmptyCellAndTheFirstIsTheThinksMove)
{
    Board b;
    quietMiddle(b);
    StrongResult think;
    strongNewGame();
    strongThink(b, depthLimits(kRuleFreestyle), &think);
    StrongResult lines[3];
    strongNewGame();
    ASSERT_EQ(strongLines(b, depthLimits(kRuleFreestyle), 3, lines), 3);
    EXPECT_TRUE(sameCell(lines[0].move, think.move));
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(isEmpty(b, lines[i].move.x, lines[i].move.y)) << "line " << i;
        EXPECT_GT(lines[i].depth, 0) << "line " << i;
        EXPECT_TRUE(sameCell(lines[i].pv[0], lines[i].move)) << "line " << i;
        for (int j = 0; j < i; j++)
            EXPECT_FALSE(sameCell(lines[i].move, lines[j].move)) << "lines " << j << " and " << i;
    }
}

TEST(StrongLines, KnownAnswersComeFirst)
{
    struct Case {
        const char *name;
        std::vector<Stone> stones;
        int count;                     // lines the position has
        std::vector<Coord> firstLines; // the first lines' moves, in any order
        int firstScore;
    };
    const Case cases[] = {
        // An open three: two open fours that win by fours, then moves that
        // do not.
        {"open three", {{5, 5, 1}, {6, 5, 1}, {7, 5, 1}, {5, 10, -1}, {6, 11, -1}, {12, 3, -1}},
         3, {{4, 5}, {8, 5}}, kMate - 3},
        // The other side's four: the block is the only move that does not
        // lose at once.
        {"block a four", {{5, 5, -1}, {6, 5, -1}, {7, 5, -1}, {8, 5, -1}, {4, 5, 1}, {12, 12, 1}, {14, 10, 1}},
         1, {{9, 5}}, 0},
    };
    useSize(20);
    for (const Case &c : cases) {
        Board b;
        makeBoard(b, c.stones);
        StrongResult lines[3];
        strongNewGame();
        ASSERT_EQ(strongLines(b, depthLimits(kRuleFreestyle), 3, lines), c.count) << c.name;
        for (size_t i = 0; i < c.firstLines.size(); i++) {
            EXPECT_TRUE(among(lines[i].move, c.firstLines)) << c.name << ": line " << i;
            EXPECT_EQ(lines[i].score, c.firstScore) << c.name << ": line " << i;
        }
        if (c.count > static_cast<int>(c.firstLines.size())) {
            EXPECT_FALSE(among(lines[c.firstLines.size()].move, c.firstLines)) << c.name;
        }
    }
}

TEST(StrongLines, RenjuBlackIsNeverOfferedAForbiddenCell)
{
    // Black (1, to move) has two threes to make on (9,7): the best move
    // with no rule, a double three under renju.
    useSize(15);
    Board b;
    makeBoard(b, {{7, 7, 1}, {8, 7, 1}, {9, 8, 1}, {9, 9, 1}, {0, 0, -1}, {0, 14, -1}, {14, 0, -1}, {14, 14, -1}});
    StrongResult lines[3];
    strongNewGame();
    ASSERT_GE(strongLines(b, depthLimits(kRuleFreestyle), 3, lines), 1);
    EXPECT_TRUE(sameCell(lines[0].move, Coord{9, 7}));

    strongNewGame();
    const int count = strongLines(b, depthLimits(kRuleRenju), 3, lines);
    ASSERT_EQ(count, 3);
    static Position pos;
    positionSetUnderRule(&pos, b, 15, kRuleRenju);
    for (int i = 0; i < count; i++) {
        EXPECT_FALSE(renjuForbidden(pos.stone, cellOf(lines[i].move.x, lines[i].move.y), 1))
            << "line " << i << ": " << lines[i].move.x << "," << lines[i].move.y;
        EXPECT_FALSE(sameCell(lines[i].move, Coord{9, 7}));
    }
}

} // namespace

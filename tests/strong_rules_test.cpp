// Ostrel Strong under the tournament rules: line shapes by named lines,
// the incremental position against a plain board recount under each rule's
// five, the winning-move check, and renju's forbidden moves against
// textbook positions and a slow window-by-window reference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "strong/position.h"
#include "strong/renju.h"
#include "strong/shapes.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong_recount.h"

namespace {

using strongRecount::Grid;
using strongRecount::at;
using strongRecount::gridOf;
using strongRecount::kDx;
using strongRecount::kDy;
using strongRecount::naiveShape;
using strongRecount::naiveThreat;

// A wide line as text, centre (index 5) empty: x own, o other, . empty,
// # wall.
void lineOf(const char *text, int line[11])
{
    for (int i = 0; i < 11; i++)
        line[i] = text[i] == 'x' ? 1 : text[i] == 'o' ? 2 : text[i] == '#' ? kCellWall : kCellEmpty;
}

struct WideCase {
    const char *line;
    int kind;
    Shape shape;
};

TEST(StrongRules, NamedWideLinesHaveTheirShapes)
{
    const WideCase cases[] = {
        {"...xx.xx...", kFiveFreestyle, kShapeFive},
        {"...xx.xx...", kFiveExact, kShapeFive},
        {"...xx.xx...", kFiveCaro, kShapeFive},
        {"...xx.xx...", kFiveCaroExact, kShapeFive},
        // Six in a row: no five under exact five, and it never becomes one.
        // Caro takes it whatever its ends; caro with exact five does not.
        {"..xxx.xx...", kFiveFreestyle, kShapeFive},
        {"..xxx.xx...", kFiveExact, kShapeNone},
        {"..xxx.xx...", kFiveCaro, kShapeFive},
        {"oxxxx.xo...", kFiveCaro, kShapeFive},
        {"..xxx.xx...", kFiveCaroExact, kShapeNone},
        // The left five point makes six with the stone 5 cells away: the
        // straight four is a plain four under exact five.
        {"x.xxx......", kFiveFreestyle, kShapeFourOpen},
        {"x.xxx......", kFiveExact, kShapeFour},
        {"o.xxx......", kFiveExact, kShapeFourOpen},
        {"x.xxx......", kFiveCaro, kShapeFourOpen},
        {"x.xxx......", kFiveCaroExact, kShapeFour},
        // A four whose one completion is a six blocked at both ends.
        {"oxxx..xo...", kFiveCaro, kShapeFour},
        {"oxxx..xo...", kFiveCaroExact, kShapeNone},
        // Blocked at both ends by the other side: no five under caro.
        {"oxxxx.o....", kFiveFreestyle, kShapeFive},
        {"oxxxx.o....", kFiveExact, kShapeFive},
        {"oxxxx.o....", kFiveCaro, kShapeNone},
        {"oxxxx.o....", kFiveCaroExact, kShapeNone},
        // The board's edge blocks nothing.
        {"oxxxx.#####", kFiveCaro, kShapeFive},
        {"oxxxx.#####", kFiveCaroExact, kShapeFive},
        // A four whose only five would be blocked at both ends is none.
        {"oxxx..o....", kFiveFreestyle, kShapeFour},
        {"oxxx..o....", kFiveCaro, kShapeNone},
        {"oxxx..o....", kFiveCaroExact, kShapeNone},
    };
    for (const WideCase &c : cases) {
        int line[11];
        lineOf(c.line, line);
        EXPECT_EQ(shapeOfWideLine(line, c.kind), c.shape) << c.line << " kind " << c.kind;
    }
}

// Under freestyle the wide line reads as its inner 9 cells.
TEST(StrongRules, WideFreestyleMatchesTheNarrowShapes)
{
    std::mt19937 rng(4711);
    for (int i = 0; i < 20000; i++) {
        int line[11], inner[9];
        for (int k = 0; k < 11; k++)
            line[k] = rng() % 3;
        line[5] = kCellEmpty;
        for (int k = 0; k < 9; k++)
            inner[k] = line[k + 1];
        EXPECT_EQ(shapeOfWideLine(line, kFiveFreestyle), shapeOfLine(inner));
    }
}

bool refForbidden(Grid &g, int x, int y, bool shallow);

// Every empty cell's threats against the plain recount under the
// position's kinds (renju's black: none on its forbidden cells, each three
// taken as real), and the threat counts.
void expectThreatsRecounted(const Position &pos)
{
    Grid g = gridOf(pos);
    // The reference reads black as 1.
    Grid renjuGrid = g;
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++)
            if (pos.renjuBlack == 1 && g.c[x][y] != 0)
                renjuGrid.c[x][y] = 3 - g.c[x][y];
    int counts[2][kThreats] = {};
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++) {
            if (g.c[x][y] != 0)
                continue;
            for (int side = 0; side < 2; side++) {
                int shapes[4];
                for (int d = 0; d < 4; d++)
                    shapes[d] = naiveShape(g, x, y, d, side + 1, pos.fiveKind[side]);
                int threat = naiveThreat(shapes);
                if (side == pos.renjuBlack) {
                    const bool forbidden = refForbidden(renjuGrid, x, y, true);
                    ASSERT_EQ(pos.forbidden[cellOf(x, y)] != 0, forbidden) << "at " << x << "," << y;
                    threat = forbidden ? kThreatNone : threat;
                }
                counts[side][threat]++;
                ASSERT_EQ(pos.threat[side][cellOf(x, y)], threat)
                    << "side " << side << " kind " << int(pos.fiveKind[side]) << " at " << x << "," << y;
            }
        }
    for (int side = 0; side < 2; side++)
        for (int t = 0; t < kThreats; t++)
            EXPECT_EQ(pos.threatCount[side][t], counts[side][t]);
}

TEST(StrongRules, PositionUnderEachRuleMatchesARecount)
{
    std::mt19937 rng(20261218);
    // [round % kKinds]: side 0's kind, side 1's, renju's black side.
    const int kinds[][3] = {{kFiveExact, kFiveExact, -1},         {kFiveCaro, kFiveCaro, -1},
                            {kFiveCaroExact, kFiveCaroExact, -1}, {kFiveExact, kFiveFreestyle, 0},
                            {kFiveFreestyle, kFiveExact, 1}};
    const int kKinds = sizeof(kinds) / sizeof(kinds[0]);
    for (int round = 0; round < 2 * kKinds; round++) {
        const int n = round < kKinds ? 11 : 15;
        size = n;
        Board board = {};
        // Dense lines, so that runs of five and six and blocked ends occur.
        for (int i = 0; i < n * n / 4; i++)
            board[rng() % n][rng() % n] = rng() % 2 ? 1 : -1;
        Position pos;
        const int *kind = kinds[round % kKinds];
        positionSetKinds(&pos, board, n, kind[0], kind[1], kind[2]);
        expectThreatsRecounted(pos);
        std::vector<int> played;
        strongRecount::playAtRandom(pos, rng, 40, 4, played, expectThreatsRecounted);
        expectThreatsRecounted(pos);
    }
    size = kMaxSide;
}

struct WinCase {
    const char *row; // row 0 of a 15 board; the last move is the '*' (own)
    int kind;
    bool wins;
};

TEST(StrongRules, LastMoveWinsUnderItsRule)
{
    const WinCase cases[] = {
        {".xxx*xx........", kFiveFreestyle, true},  {".xxx*xx........", kFiveExact, false},
        {".xxx*xx........", kFiveCaro, true},        {".xxx*xx........", kFiveCaroExact, false},
        {"oxxx*xxo.......", kFiveCaro, true},        {"..xx*xx........", kFiveExact, true},
        {".oxx*xxo.......", kFiveCaro, false},      {".oxx*xxo.......", kFiveCaroExact, false},
        {".oxx*xxo.......", kFiveExact, true},      {"x*xxx..........", kFiveCaro, true},
        {"x*xxxo.........", kFiveCaroExact, true},  {".oxx*xx........", kFiveCaro, true},
        {".oxx*xx........", kFiveCaroExact, true},  {"..xx*xx.x......", kFiveExact, true},
        {"...x*xx........", kFiveFreestyle, false},
    };
    size = 15;
    for (const WinCase &c : cases) {
        Board board = {};
        int star = 0;
        for (int y = 0; y < 15; y++) {
            board[0][y] = c.row[y] == 'x' ? 1 : c.row[y] == 'o' ? -1 : 0;
            if (c.row[y] == '*')
                star = y;
        }
        Position pos;
        positionSetKinds(&pos, board, 15, c.kind, c.kind);
        positionMake(&pos, cellOf(0, star));
        EXPECT_EQ(lastMoveWon(pos), c.wins) << c.row << " kind " << c.kind;
    }
    size = kMaxSide;
}

// Renju's reference: fives and fours read as windows of five cells, every
// window checked whole, threes by trying every empty cell of the line.
bool blackAt(const Grid &g, int x, int y)
{
    return at(g, x, y) == 1;
}

// Whether the five cells from (x, y) along d are black with no black just
// before or after: an exact five.
bool exactWindow(const Grid &g, int x, int y, int d)
{
    for (int i = 0; i < 5; i++)
        if (!blackAt(g, x + i * kDx[d], y + i * kDy[d]))
            return false;
    return !blackAt(g, x - kDx[d], y - kDy[d]) && !blackAt(g, x + 5 * kDx[d], y + 5 * kDy[d]);
}

bool refFive(const Grid &g, int x, int y, int d)
{
    for (int s = -4; s <= 0; s++)
        if (exactWindow(g, x + s * kDx[d], y + s * kDy[d], d))
            return true;
    return false;
}

bool refOverline(const Grid &g, int x, int y, int d)
{
    for (int s = -5; s <= 0; s++) {
        bool all = true;
        for (int i = 0; i < 6; i++)
            all = all && blackAt(g, x + (s + i) * kDx[d], y + (s + i) * kDy[d]);
        if (all)
            return true;
    }
    return false;
}

// The fours along d through black (x, y): the distinct sets of four black
// stones that one more stone turns into an exact five (a straight four's
// two fives share their four stones, so it counts once). Sets are kept as
// the bit mask of their offsets -4..4.
int refFours(Grid &g, int x, int y, int d)
{
    std::vector<int> sets;
    for (int s = -4; s <= 0; s++) {
        int empty = -99, blacks = 0, mask = 0;
        for (int i = s; i < s + 5; i++) {
            const int v = at(g, x + i * kDx[d], y + i * kDy[d]);
            if (v == 1) {
                blacks++;
                mask |= 1 << (i + 4);
            } else if (v == 0) {
                empty = i;
            }
        }
        if (blacks != 4 || empty == -99)
            continue;
        g.c[x + empty * kDx[d]][y + empty * kDy[d]] = 1;
        const bool five = exactWindow(g, x + s * kDx[d], y + s * kDy[d], d);
        g.c[x + empty * kDx[d]][y + empty * kDy[d]] = 0;
        bool seen = false;
        for (int m : sets)
            seen = seen || m == mask;
        if (five && !seen)
            sets.push_back(mask);
    }
    return static_cast<int>(sets.size());
}

// A straight four through (x, y) along d: four black in a row with both
// ends empty and each end making an exact five.
bool refStraightFour(Grid &g, int x, int y, int d)
{
    for (int s = -3; s <= 0; s++) {
        bool four = true;
        for (int i = s; i < s + 4; i++)
            four = four && blackAt(g, x + i * kDx[d], y + i * kDy[d]);
        const int ax = x + (s - 1) * kDx[d], ay = y + (s - 1) * kDy[d];
        const int bx = x + (s + 4) * kDx[d], by = y + (s + 4) * kDy[d];
        if (!four || at(g, ax, ay) != 0 || at(g, bx, by) != 0)
            continue;
        g.c[ax][ay] = 1;
        const bool left = refFive(g, ax, ay, d);
        g.c[ax][ay] = 0;
        g.c[bx][by] = 1;
        const bool right = refFive(g, bx, by, d);
        g.c[bx][by] = 0;
        if (left && right)
            return true;
    }
    return false;
}

bool refForbidden(Grid &g, int x, int y, bool shallow = false);

// A three along d; `shallow` takes it as real without asking whether its
// straight-four move is itself allowed.
bool refThree(Grid &g, int x, int y, int d, bool shallow)
{
    for (int k = -g.n; k <= g.n; k++) {
        const int ex = x + k * kDx[d], ey = y + k * kDy[d];
        if (at(g, ex, ey) != 0)
            continue;
        g.c[ex][ey] = 1;
        const bool straight = refStraightFour(g, x, y, d);
        g.c[ex][ey] = 0;
        if (straight && (shallow || !refForbidden(g, ex, ey)))
            return true;
    }
    return false;
}

bool refForbidden(Grid &g, int x, int y, bool shallow)
{
    g.c[x][y] = 1;
    bool five = false, overline = false;
    int fours = 0, threes = 0;
    for (int d = 0; d < 4; d++) {
        five = five || refFive(g, x, y, d);
        overline = overline || refOverline(g, x, y, d);
    }
    for (int d = 0; d < 4 && !five; d++) {
        const int f = refFours(g, x, y, d);
        fours += f;
        threes += f == 0 && refThree(g, x, y, d, shallow);
    }
    g.c[x][y] = 0;
    return !five && (overline || fours >= 2 || threes >= 2);
}

struct Stone {
    int x, y;
};

struct RenjuCase {
    const char *name;
    std::vector<Stone> black, white;
    Stone move;
    bool forbidden;
};

bool engineForbidden(const std::vector<Stone> &black, const std::vector<Stone> &white, Stone move)
{
    size = 15;
    Board board = {};
    for (const Stone &s : black)
        board[s.x][s.y] = 1;
    for (const Stone &s : white)
        board[s.x][s.y] = -1;
    Position pos;
    positionSet(&pos, board, 15);
    const bool forbidden = renjuForbidden(pos.stone, cellOf(move.x, move.y), 1);
    size = kMaxSide;
    return forbidden;
}

TEST(StrongRenju, TextbookPositionsHaveTheirVerdicts)
{
    // Two lines of two: the horizontal (x) and vertical (y) threes.
    const std::vector<Stone> twoTwos = {{5, 7}, {6, 7}, {7, 5}, {7, 6}};
    // Stones that make both straight-four points of the x-line three,
    // (4, 7) and (8, 7), a double four each through their y-lines.
    const std::vector<Stone> spoilers = {{4, 4}, {4, 5}, {4, 6}, {8, 4}, {8, 5}, {8, 6}};
    std::vector<Stone> fakeThree = {{5, 7}, {6, 7}, {7, 8}, {7, 9}};
    fakeThree.insert(fakeThree.end(), spoilers.begin(), spoilers.end());
    const RenjuCase cases[] = {
        {"double three", twoTwos, {}, {7, 7}, true},
        {"three and a closed three", twoTwos, {{4, 7}}, {7, 7}, false},
        {"single three", {{5, 7}, {6, 7}}, {}, {7, 7}, false},
        {"double four", {{4, 7}, {5, 7}, {6, 7}, {7, 4}, {7, 5}, {7, 6}}, {{3, 7}, {7, 3}}, {7, 7}, true},
        {"four and three", {{4, 7}, {5, 7}, {6, 7}, {7, 5}, {7, 6}}, {{3, 7}}, {7, 7}, false},
        {"overline", {{2, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}}, {}, {5, 7}, true},
        {"five beside a double four", {{3, 7}, {4, 7}, {6, 7}, {7, 7}, {5, 4}, {5, 5}, {5, 6}, {2, 5}, {3, 5}, {4, 5}},
         {{5, 3}, {1, 5}},
         {5, 7},
         false},
        {"two fours in one line X.XXX.X", {{3, 7}, {5, 7}, {7, 7}, {9, 7}}, {}, {6, 7}, true},
        {"two fours in one line XXX.X.XXX", {{2, 7}, {3, 7}, {4, 7}, {8, 7}, {9, 7}, {10, 7}}, {}, {6, 7}, true},
        {"straight four is one four", {{4, 7}, {5, 7}, {6, 7}}, {}, {7, 7}, false},
        {"three that only grows into an overline", {{2, 7}, {5, 7}, {6, 7}, {10, 7}, {7, 8}, {7, 9}}, {}, {7, 7}, false},
        {"three whose four points are forbidden", fakeThree, {{4, 3}, {8, 3}}, {7, 7}, false},
        {"the same threes without the spoilers", {{5, 7}, {6, 7}, {7, 8}, {7, 9}}, {}, {7, 7}, true},
        {"split three and a three", {{4, 7}, {6, 7}, {7, 5}, {7, 6}}, {}, {7, 7}, true},
    };
    for (const RenjuCase &c : cases) {
        EXPECT_EQ(engineForbidden(c.black, c.white, c.move), c.forbidden) << c.name;
        Grid g{};
        g.n = 15;
        for (const Stone &s : c.black)
            g.c[s.x][s.y] = 1;
        for (const Stone &s : c.white)
            g.c[s.x][s.y] = 2;
        EXPECT_EQ(refForbidden(g, c.move.x, c.move.y), c.forbidden) << c.name << " (reference)";
    }
}

TEST(StrongRenju, RandomPositionsMatchTheReference)
{
    std::mt19937 rng(1512);
    int forbiddenSeen = 0;
    for (int round = 0; round < 60; round++) {
        size = 15;
        Board board = {};
        Grid g{};
        g.n = 15;
        // Stones crowd a 9 by 9 middle, black a little more often.
        const int stones = 14 + static_cast<int>(rng() % 24);
        for (int i = 0; i < stones; i++) {
            const int x = 3 + rng() % 9, y = 3 + rng() % 9;
            const int colour = rng() % 5 < 3 ? 1 : 2;
            board[x][y] = colour == 1 ? 1 : -1;
            g.c[x][y] = colour;
        }
        Position pos;
        positionSet(&pos, board, 15);
        for (int x = 0; x < 15; x++)
            for (int y = 0; y < 15; y++) {
                if (g.c[x][y] != 0)
                    continue;
                const bool expected = refForbidden(g, x, y);
                forbiddenSeen += expected;
                ASSERT_EQ(renjuForbidden(pos.stone, cellOf(x, y), 1), expected) << "round " << round << " at " << x
                                                                                 << "," << y;
            }
    }
    size = kMaxSide;
    // The positions must hold forbidden cells for the comparison to mean
    // something.
    EXPECT_GT(forbiddenSeen, 20);
}

// White to move: its four at 5,6 leaves black only 5,7 to block, and 5,7
// makes black six in a row. Under renju that block is forbidden and the
// four wins; under exact five for both the block stands.
TEST(StrongRenju, AFourBlackCanOnlyBlockOnAForbiddenCellWins)
{
    size = 15;
    Board board = {};
    for (Stone s : {Stone{5, 3}, Stone{5, 4}, Stone{5, 5}})
        board[s.x][s.y] = 1; // white, to move
    for (Stone s : {Stone{2, 7}, Stone{3, 7}, Stone{4, 7}, Stone{6, 7}, Stone{7, 7}, Stone{5, 2}})
        board[s.x][s.y] = -1;
    Position pos;
    positionSetKinds(&pos, board, 15, kFiveFreestyle, kFiveExact, 1);
    EXPECT_TRUE(pos.forbidden[cellOf(5, 7)]);
    vcfClear();
    VcfLine line;
    ASSERT_TRUE(vcfSolve(&pos, 4, 0, &line, nullptr));
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.cells[0], cellOf(5, 6));

    positionSetKinds(&pos, board, 15, kFiveExact, kFiveExact, -1);
    vcfClear();
    EXPECT_FALSE(vcfSolve(&pos, 4, 0, &line, nullptr));
    size = kMaxSide;
}

} // namespace

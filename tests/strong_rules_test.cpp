// Ostrel Strong under the tournament rules: line shapes by named lines,
// the incremental position against a plain board recount under each rule's
// five, the winning-move check, and renju's forbidden moves against
// textbook positions and a slow window-by-window reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "strong/movePick.h"
#include "strong/position.h"
#include "strong/context.h"
#include "strong/renju.h"
#include "strong/shapes.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong/vct.h"
#include "strong_recount.h"

namespace {

using strongRecount::Grid;
using strongRecount::at;
using strongRecount::completions;
using strongRecount::gridOf;
using strongRecount::kDx;
using strongRecount::kDy;
using strongRecount::naiveShape;
using strongRecount::naiveThreat;
using strongRecount::winsAlong;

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
// position's kinds (renju's black: none kept on the cells the check with
// each three taken as real flags; the full verdict and the threat of a
// flagged cell that is legal after all read through the position's
// helpers), and the threat counts.
void expectThreatsRecounted(const Position &pos)
{
    int flaggedFours = 0;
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
                    const bool flagged = refForbidden(renjuGrid, x, y, true);
                    const bool forbidden = refForbidden(renjuGrid, x, y, false);
                    ASSERT_EQ(pos.mayBeForbidden[cellOf(x, y)] != 0, flagged) << "at " << x << "," << y;
                    ASSERT_EQ(positionForbidden(pos, cellOf(x, y)), forbidden) << "at " << x << "," << y;
                    EXPECT_EQ(threatAt(pos, side, cellOf(x, y)), forbidden ? kThreatNone : threat)
                        << "at " << x << "," << y;
                    flaggedFours += flagged && threat >= kThreatFour;
                    threat = flagged ? kThreatNone : threat;
                }
                counts[side][threat]++;
                ASSERT_EQ(pos.threat[side][cellOf(x, y)], threat)
                    << "side " << side << " kind " << int(pos.fiveKind[side]) << " at " << x << "," << y;
            }
        }
    for (int side = 0; side < 2; side++)
        for (int t = 0; t < kThreats; t++)
            EXPECT_EQ(pos.threatCount[side][t], counts[side][t]);
    EXPECT_EQ(pos.flaggedFours, flaggedFours);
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

std::vector<RenjuCase> textbookCases()
{
    // Two lines of two: the horizontal (x) and vertical (y) threes.
    const std::vector<Stone> twoTwos = {{5, 7}, {6, 7}, {7, 5}, {7, 6}};
    // Stones that make both straight-four points of the x-line three,
    // (4, 7) and (8, 7), a double four each through their y-lines.
    const std::vector<Stone> spoilers = {{4, 4}, {4, 5}, {4, 6}, {8, 4}, {8, 5}, {8, 6}};
    std::vector<Stone> fakeThree = {{5, 7}, {6, 7}, {7, 8}, {7, 9}};
    fakeThree.insert(fakeThree.end(), spoilers.begin(), spoilers.end());
    return {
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
}

TEST(StrongRenju, TextbookPositionsHaveTheirVerdicts)
{
    for (const RenjuCase &c : textbookCases()) {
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
    EXPECT_TRUE(positionForbidden(pos, cellOf(5, 7)));
    vcfClear(strongDefaultContext());
    VcfLine line;
    ASSERT_TRUE(vcfSolve(strongDefaultContext(), &pos, 4, 0, &line, nullptr));
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.cells[0], cellOf(5, 6));

    positionSetKinds(&pos, board, 15, kFiveExact, kFiveExact, -1);
    vcfClear(strongDefaultContext());
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &pos, 4, 0, &line, nullptr));
    size = kMaxSide;
}

// The search's side of renju: the position flags the cells where black may
// be forbidden, taking every three as real, and every decision asks the
// full check of a flagged cell. Checked against the slow reference: the
// picker's moves for black, the wins by fours white claims, on textbook
// positions, scattered stones and random games.

Grid gridOf(const std::vector<Stone> &black, const std::vector<Stone> &white)
{
    Grid g{};
    g.n = 15;
    for (const Stone &s : black)
        g.c[s.x][s.y] = 1;
    for (const Stone &s : white)
        g.c[s.x][s.y] = 2;
    return g;
}

// `pos` set to the grid under renju, black or white to move (side 0).
void renjuPosition(Position *pos, const Grid &g, bool blackToMove)
{
    Board board = {};
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++)
            if (g.c[x][y] != 0)
                board[x][y] = (g.c[x][y] == 1) == blackToMove ? 1 : -1;
    const int black = blackToMove ? 0 : 1;
    positionSetKinds(pos, board, g.n, black == 0 ? kFiveExact : kFiveFreestyle,
                     black == 1 ? kFiveExact : kFiveFreestyle, black);
}

// The best of five, straight four (two or more cells give a five) and four
// that `colour` (1 black, exact five; 2 white, five or more) makes on empty
// (x, y) over its four lines; kShapeNone below a four.
int refFourShape(Grid &g, int x, int y, int colour)
{
    const int kind = colour == 1 ? kFiveExact : kFiveFreestyle;
    int best = kShapeNone;
    g.c[x][y] = colour;
    for (int d = 0; d < 4; d++) {
        int shape = kShapeNone;
        if (winsAlong(g, x, y, d, colour, kind)) {
            shape = kShapeFive;
        } else {
            const int n = completions(g, x, y, d, colour, kind);
            shape = n >= 2 ? kShapeFourOpen : n == 1 ? kShapeFour : kShapeNone;
        }
        best = shape > best ? shape : best;
    }
    g.c[x][y] = 0;
    return best;
}

bool nearStone(const Grid &g, int x, int y)
{
    for (int dx = -2; dx <= 2; dx++)
        for (int dy = -2; dy <= 2; dy++)
            if (at(g, x + dx, y + dy) > 0)
                return true;
    return false;
}

// What one position showed: cells the kept map flags that black may play
// after all, and of those the ones the picker had to list as forced
// replies; wins by fours white claims through a forbidden block.
struct RenjuTally {
    int positions = 0;
    int flaggedLegal = 0;
    int flaggedLegalForced = 0;
    int forbiddenBlockWins = 0;
};

// Black to move: the picker lists exactly the cells its threat level calls
// for (a five of white's to block, a straight four of white's to come:
// the cells where white or black makes a four or better; else every cell
// near a stone) less the truly forbidden ones, and black's own win by
// fours plays none of them.
void expectBlackMovesExact(const Grid &grid, RenjuTally *tally)
{
    Grid g = grid;
    Position pos;
    renjuPosition(&pos, g, true);
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    static bool listed[kPadCells];
    std::fill(listed, listed + kPadCells, false);
    for (int c; (c = pickNext(&pick)) != kNoCell;)
        listed[c] = true;
    int black[kMaxSide][kMaxSide] = {}, white[kMaxSide][kMaxSide] = {};
    bool forbidden[kMaxSide][kMaxSide] = {};
    int level = 0;
    bool blackFive = false;
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++) {
            if (g.c[x][y] != 0)
                continue;
            black[x][y] = refFourShape(g, x, y, 1);
            white[x][y] = refFourShape(g, x, y, 2);
            blackFive = blackFive || black[x][y] == kShapeFive;
            level = white[x][y] == kShapeFive ? 2 : white[x][y] == kShapeFourOpen && level < 1 ? 1 : level;
            forbidden[x][y] = refForbidden(g, x, y);
            const bool flaggedLegal = !forbidden[x][y] && refForbidden(g, x, y, true);
            tally->flaggedLegal += flaggedLegal;
            tally->flaggedLegalForced +=
                flaggedLegal && level > 0 && (white[x][y] >= kShapeFour || black[x][y] >= kShapeFour);
        }
    tally->positions++;
    if (blackFive) {
        // A five of its own: the picker lists it alone.
        ASSERT_EQ(pick.count, 1);
        EXPECT_EQ(black[cellX(pick.cells[0])][cellY(pick.cells[0])], kShapeFive);
        return;
    }
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++) {
            if (g.c[x][y] != 0)
                continue;
            const int c = cellOf(x, y);
            ASSERT_FALSE(listed[c] && forbidden[x][y]) << "forbidden " << x << "," << y << " listed";
            bool wanted = false;
            if (level == 2)
                wanted = white[x][y] == kShapeFive;
            else if (level == 1)
                wanted = white[x][y] >= kShapeFour || black[x][y] >= kShapeFour;
            else if (nearStone(g, x, y))
                wanted = true;
            else
                continue; // far cells: the picker may list them by their shapes
            ASSERT_EQ(listed[c], wanted && !forbidden[x][y]) << "level " << level << " at " << x << "," << y;
        }
    vcfClear(strongDefaultContext());
    VcfLine line;
    if (vcfSolve(strongDefaultContext(), &pos, 8, 20000, &line, nullptr))
        for (int i = 0; i < line.length; i++) {
            const int x = cellX(line.cells[i]), y = cellY(line.cells[i]);
            ASSERT_EQ(g.c[x][y], 0);
            ASSERT_FALSE(i % 2 == 0 && refForbidden(g, x, y))
                << "black's win by fours plays forbidden " << x << "," << y;
            g.c[x][y] = i % 2 == 0 ? 1 : 2;
        }
}

// White to move: a win by fours white claims, replayed. Black's every
// block is legal, and a proof that ends on a four and not a five leaves
// black no legal stop: its one block is truly forbidden.
void expectWhiteWinsSound(const Grid &grid, RenjuTally *tally)
{
    Grid g = grid;
    Position pos;
    renjuPosition(&pos, g, false);
    vcfClear(strongDefaultContext());
    VcfLine line;
    if (!vcfSolve(strongDefaultContext(), &pos, 8, 20000, &line, nullptr))
        return;
    ASSERT_GT(line.length, 0);
    for (int i = 0; i < line.length; i++) {
        const int x = cellX(line.cells[i]), y = cellY(line.cells[i]);
        ASSERT_EQ(g.c[x][y], 0);
        ASSERT_FALSE(i % 2 == 1 && refForbidden(g, x, y)) << "black blocks on forbidden " << x << "," << y;
        g.c[x][y] = i % 2 == 0 ? 2 : 1;
    }
    const Stone last{cellX(line.cells[line.length - 1]), cellY(line.cells[line.length - 1])};
    bool five = false;
    for (int d = 0; d < 4; d++)
        five = five || winsAlong(g, last.x, last.y, d, 2, kFiveFreestyle);
    if (five)
        return;
    int fives = 0, legalBlocks = 0;
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++)
            if (g.c[x][y] == 0) {
                ASSERT_NE(refFourShape(g, x, y, 1), kShapeFive) << "black has a five at " << x << "," << y;
                if (refFourShape(g, x, y, 2) == kShapeFive) {
                    fives++;
                    legalBlocks += !refForbidden(g, x, y);
                }
            }
    ASSERT_GE(fives, 1);
    EXPECT_TRUE(fives >= 2 || legalBlocks == 0) << "the four's one block is legal";
    tally->forbiddenBlockWins++;
}

void expectRenjuExact(const Grid &g, RenjuTally *tally)
{
    expectBlackMovesExact(g, tally);
    expectWhiteWinsSound(g, tally);
}

// Black's 7,7 is a legal four-three: a four on the diagonal to 10,10 (its
// five at 6,6; 11,11 white), a real three up column 7 (7,6 and 7,10 make
// its straight four) and a fake three along row 7 with 4,7 and 5,7, whose
// one straight-four cell 6,7 is a double three (5,6 and 7,8 on one
// diagonal, 5,8 and 4,9 on the other). Every three taken as real, 7,7 is a
// four and two threes: the kept map flags it. White's 6,8 5,9 4,10, shut
// in by 2,12 and 8,6, make a four at 3,11 that only 7,7 stops.
const std::vector<Stone> kFakeThreeBlack = {{4, 7},   {5, 7}, {7, 8}, {7, 9}, {8, 8},  {9, 9},
                                            {10, 10}, {5, 6}, {5, 8}, {4, 9}, {2, 12}, {8, 6}};
const std::vector<Stone> kFakeThreeWhite = {{11, 11}, {6, 8}, {5, 9}, {4, 10}, {5, 5}};

TEST(StrongRenju, TheReferenceSeesALegalFourThreeBehindAFakeThree)
{
    Grid g = gridOf(kFakeThreeBlack, kFakeThreeWhite);
    EXPECT_FALSE(refForbidden(g, 7, 7));
    EXPECT_TRUE(refForbidden(g, 7, 7, true));
    EXPECT_EQ(refFourShape(g, 7, 7, 1), kShapeFour);
    g.c[7][7] = 1;
    EXPECT_TRUE(refForbidden(g, 6, 7));
    EXPECT_FALSE(refForbidden(g, 7, 6));
    EXPECT_FALSE(refForbidden(g, 7, 10));
    g.c[7][7] = 0;
    g.c[3][11] = 2;
    EXPECT_EQ(refFourShape(g, 7, 7, 2), kShapeFive);
}

TEST(StrongRenju, BlackPlaysAndBlocksOnItsLegalFourThree)
{
    size = 15;
    const int cell = cellOf(7, 7);
    Grid g = gridOf(kFakeThreeBlack, kFakeThreeWhite);
    Position pos;
    renjuPosition(&pos, g, true);
    ASSERT_TRUE(pos.mayBeForbidden[cell]);
    EXPECT_FALSE(positionForbidden(pos, cell));
    EXPECT_TRUE(positionMayPlay(pos, cell));
    // Black's four there, then the straight four at 7,10: a win by fours.
    vcfClear(strongDefaultContext());
    VcfLine line;
    ASSERT_TRUE(vcfSolve(strongDefaultContext(), &pos, 6, 0, &line, nullptr));
    EXPECT_EQ(line.cells[0], cell);
    RenjuTally tally;
    expectRenjuExact(g, &tally);

    // White's four at 3,11: 7,7 is black's one move.
    g.c[3][11] = 2;
    renjuPosition(&pos, g, true);
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    EXPECT_EQ(pickNext(&pick), cell);
    EXPECT_EQ(pickNext(&pick), kNoCell);
    expectRenjuExact(g, &tally);
    size = kMaxSide;
}

// White to move: its four at 3,11 is blocked at 7,7, and black's block is
// a four of its own. White has no win by fours, and its threats win
// nothing against black's answers.
TEST(StrongRenju, WhiteClaimsNoWinThroughBlacksLegalFourThree)
{
    size = 15;
    Grid g = gridOf(kFakeThreeBlack, kFakeThreeWhite);
    Position pos;
    renjuPosition(&pos, g, false);
    vcfClear(strongDefaultContext());
    VcfLine line;
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &pos, 10, 0, &line, nullptr))
        << "first " << cellX(line.cells[0]) << "," << cellY(line.cells[0]);
    vctClear(strongDefaultContext());
    EXPECT_FALSE(vctSolve(strongDefaultContext(), &pos, 8, 100000, nullptr, nullptr));
    RenjuTally tally;
    expectRenjuExact(g, &tally);
    size = kMaxSide;
}

TEST(StrongRenju, TextbookAndScatteredPositionsAreJudgedExactly)
{
    size = 15;
    RenjuTally tally;
    for (const RenjuCase &c : textbookCases()) {
        SCOPED_TRACE(c.name);
        const Grid g = gridOf(c.black, c.white);
        ASSERT_NO_FATAL_FAILURE(expectRenjuExact(g, &tally));
    }
    std::mt19937 rng(31415);
    for (int round = 0; round < 1500; round++) {
        SCOPED_TRACE(round);
        Grid g{};
        g.n = 15;
        const int stones = 14 + static_cast<int>(rng() % 24);
        for (int i = 0; i < stones; i++)
            g.c[3 + rng() % 9][3 + rng() % 9] = rng() % 5 < 3 ? 1 : 2;
        ASSERT_NO_FATAL_FAILURE(expectRenjuExact(g, &tally));
    }
    size = kMaxSide;
    std::printf("  %d positions, %d flagged legal cells (%d forced replies), %d wins on a forbidden block\n",
                tally.positions, tally.flaggedLegal, tally.flaggedLegalForced, tally.forbiddenBlockWins);
    EXPECT_GT(tally.flaggedLegal, 0);
    EXPECT_GT(tally.forbiddenBlockWins, 0);
}

// Random games from the centre: each side plays a random cell near the
// stones, black never a forbidden one; every few moves the position is
// judged with either side to move.
TEST(StrongRenju, RandomGamesAreJudgedExactly)
{
    size = 15;
    RenjuTally tally;
    std::mt19937 rng(2718);
    for (int game = 0; game < 150; game++) {
        Grid g{};
        g.n = 15;
        g.c[7][7] = 1;
        const int length = 20 + static_cast<int>(rng() % 50);
        for (int move = 1; move < length; move++) {
            const int colour = move % 2 == 0 ? 1 : 2;
            int x = 0, y = 0;
            for (int tries = 0; tries < 200; tries++) {
                x = static_cast<int>(rng() % 15);
                y = static_cast<int>(rng() % 15);
                if (g.c[x][y] == 0 && nearStone(g, x, y) && (colour == 2 || !refForbidden(g, x, y)))
                    break;
                x = -1;
            }
            if (x < 0)
                break;
            g.c[x][y] = colour;
            bool five = false;
            for (int d = 0; d < 4; d++)
                five = five || winsAlong(g, x, y, d, colour, colour == 1 ? kFiveExact : kFiveFreestyle);
            if (five)
                break;
            if (move % 3 == 0) {
                SCOPED_TRACE(::testing::Message() << "game " << game << " move " << move);
                ASSERT_NO_FATAL_FAILURE(expectRenjuExact(g, &tally));
            }
        }
    }
    size = kMaxSide;
    std::printf("  %d positions, %d flagged legal cells (%d forced replies), %d wins on a forbidden block\n",
                tally.positions, tally.flaggedLegal, tally.flaggedLegalForced, tally.forbiddenBlockWins);
    EXPECT_GT(tally.flaggedLegalForced, 0);
}

} // namespace

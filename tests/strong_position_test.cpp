// The strong engine's incremental position against a recount from the
// stones alone, after random sequences of moves and take-backs; the shape
// rules are recounted here by plain board scans, not by the line keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "strong/position.h"
#include "strong/shapes.h"

namespace {

// The stones as colours 0 empty, 1 black, 2 white, on a plain grid.
struct Grid {
    int n;
    int c[kMaxSide][kMaxSide];
};

const int kDx[4] = {1, 0, 1, 1}; // the engine's line directions
const int kDy[4] = {0, 1, 1, -1};

bool onGrid(const Grid &g, int x, int y)
{
    return x >= 0 && y >= 0 && x < g.n && y < g.n;
}

// Whether the own stone at (x, y) lies in a run of 5 or more along d.
bool fiveAlong(const Grid &g, int x, int y, int d, int own)
{
    int run = 1;
    for (int k = 1; onGrid(g, x + k * kDx[d], y + k * kDy[d]) && g.c[x + k * kDx[d]][y + k * kDy[d]] == own; k++)
        run++;
    for (int k = 1; onGrid(g, x - k * kDx[d], y - k * kDy[d]) && g.c[x - k * kDx[d]][y - k * kDy[d]] == own; k++)
        run++;
    return run >= 5;
}

// Empty cells within 4 along d whose stone makes a five through (x, y).
int completions(Grid &g, int x, int y, int d, int own)
{
    int count = 0;
    for (int k = -4; k <= 4; k++) {
        const int px = x + k * kDx[d], py = y + k * kDy[d];
        if (k == 0 || !onGrid(g, px, py) || g.c[px][py] != 0)
            continue;
        g.c[px][py] = own;
        count += fiveAlong(g, x, y, d, own);
        g.c[px][py] = 0;
    }
    return count;
}

// The best "level" reachable with `extra` more own stones along d (not on
// the centre): 2 when a straight four (2+ completions) can be reached, 1 a
// four, 0 neither.
int reach(Grid &g, int x, int y, int d, int own, int extra)
{
    if (extra == 0) {
        const int n = completions(g, x, y, d, own);
        return n >= 2 ? 2 : n;
    }
    int best = 0;
    for (int k = -4; k <= 4 && best < 2; k++) {
        const int px = x + k * kDx[d], py = y + k * kDy[d];
        if (k == 0 || !onGrid(g, px, py) || g.c[px][py] != 0)
            continue;
        g.c[px][py] = own;
        const int r = reach(g, x, y, d, own, extra - 1);
        best = r > best ? r : best;
        g.c[px][py] = 0;
    }
    return best;
}

int naiveShape(Grid &g, int x, int y, int d, int own)
{
    g.c[x][y] = own;
    int shape = kShapeNone;
    if (fiveAlong(g, x, y, d, own)) {
        shape = kShapeFive;
    } else if (int r = reach(g, x, y, d, own, 0)) {
        shape = r == 2 ? kShapeFourOpen : kShapeFour;
    } else if (int r1 = reach(g, x, y, d, own, 1)) {
        shape = r1 == 2 ? kShapeThreeOpen : kShapeThreeClosed;
    } else if (int r2 = reach(g, x, y, d, own, 2)) {
        shape = r2 == 2 ? kShapeTwoOpen : kShapeTwoClosed;
    }
    g.c[x][y] = 0;
    return shape;
}

// The threat ladder, written out again from the four shapes.
int naiveThreat(const int shapes[4])
{
    int five = 0, open4 = 0, four = 0, open3 = 0, other = 0;
    for (int d = 0; d < 4; d++) {
        five += shapes[d] == kShapeFive;
        open4 += shapes[d] == kShapeFourOpen;
        four += shapes[d] == kShapeFour;
        open3 += shapes[d] == kShapeThreeOpen;
        other += shapes[d] != kShapeNone;
    }
    if (five)
        return kThreatFive;
    if (open4)
        return kThreatFourOpen;
    if (four >= 2)
        return kThreatFourFour;
    if (four && open3)
        return kThreatFourThree;
    if (four)
        return kThreatFour;
    if (open3 >= 2)
        return kThreatThreeThree;
    if (open3)
        return kThreatThree;
    return other ? kThreatLow : kThreatNone;
}

Grid gridOf(const Position &pos)
{
    Grid g;
    g.n = pos.side;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            g.c[x][y] = x < g.n && y < g.n ? pos.stone[cellOf(x, y)] : 0;
    return g;
}

// Every kept fact of `pos` against the recount from its stones.
void expectRecounted(const Position &pos)
{
    Grid g = gridOf(pos);
    int counts[2][kThreats] = {};
    long long worthSum[2] = {0, 0};
    uint64_t hash = 0;
    for (int x = 0; x < g.n; x++)
        for (int y = 0; y < g.n; y++) {
            const int cell = cellOf(x, y);
            if (g.c[x][y]) {
                hash ^= zobristOf(cell, g.c[x][y]);
                ASSERT_EQ(pos.threat[0][cell], kThreatNone);
                ASSERT_EQ(pos.threat[1][cell], kThreatNone);
                continue;
            }
            for (int side = 0; side < 2; side++) {
                int shapes[4];
                int combo = 0;
                for (int d = 0; d < 4; d++) {
                    shapes[d] = naiveShape(g, x, y, d, side + 1);
                    ASSERT_EQ(shapeAt(pos, side, cell, d), shapes[d])
                        << "side " << side << " cell " << x << "," << y << " direction " << d;
                    combo |= shapes[d] << (3 * d);
                }
                const int threat = naiveThreat(shapes);
                ASSERT_EQ(pos.threat[side][cell], threat) << "side " << side << " cell " << x << "," << y;
                ASSERT_EQ(pos.worth[side][cell], gWorthTable[combo]);
                counts[side][threat]++;
                worthSum[side] += gWorthTable[combo];
            }
        }
    for (int side = 0; side < 2; side++) {
        for (int t = 0; t < kThreats; t++)
            EXPECT_EQ(pos.threatCount[side][t], counts[side][t]) << "side " << side << " threat " << t;
        EXPECT_EQ(pos.worthSum[side], worthSum[side]);
    }
    EXPECT_EQ(pos.hash, hash);
    const int us = pos.sideToMove;
    EXPECT_EQ(evaluatePosition(pos), static_cast<int>(worthSum[us] * 3 / 2 - worthSum[us ^ 1]));
}

struct ShapeCase {
    const char *line; // 9 cells: . empty, x own, o other, # wall; centre '.'
    int shape;
};

// Shapes a gomoku player names on sight; the centre is the move.
const ShapeCase kShapeCases[] = {
    {"..xx.xx..", kShapeFive},      {"oxxx.o...", kShapeNone},        {"..xx.x...", kShapeFourOpen},
    {"...x.x...", kShapeThreeOpen}, {"#oxx.....", kShapeThreeClosed}, {"....x....", kShapeNone},
    {"...x.....", kShapeTwoOpen},   {"o..x.....", kShapeTwoOpen},     {"ox...o...", kShapeNone},
    {"xxx.....#", kShapeFour},      {".x.x.x.x.", kShapeFourOpen},    {"o.xx.o...", kShapeNone},
    {"##ox.x.o#", kShapeNone},      {"...o.xxo.", kShapeNone},        {"x.xx.o...", kShapeFour},
    {"oxxx.....", kShapeFour},
};

TEST(StrongShapes, NamedLinesHaveTheirShapes)
{
    shapesInit();
    for (const ShapeCase &c : kShapeCases) {
        int line[9];
        for (int i = 0; i < 9; i++)
            line[i] = c.line[i] == 'x' ? 1 : c.line[i] == 'o' ? 2 : c.line[i] == '#' ? kCellWall : kCellEmpty;
        EXPECT_EQ(shapeOfLine(line), c.shape) << c.line;
    }
}

TEST(StrongPosition, MovesAndTakeBacksMatchARecount)
{
    std::mt19937 rng(20261217);
    const int sizes[] = {20, 15, 9, 6};
    for (int round = 0; round < 8; round++) {
        const int n = sizes[round % 4];
        size = n;
        Board board = {};
        // A random start with some stones of each side, then random play
        // near the middle where shapes crowd.
        for (int i = 0; i < n * n / 8; i++)
            board[rng() % n][rng() % n] = rng() % 2 ? 1 : -1;
        Position pos;
        positionSet(&pos, board, n);
        expectRecounted(pos);
        std::vector<int> played;
        for (int step = 0; step < 60; step++) {
            const bool undo = !played.empty() && rng() % 3 == 0;
            if (undo) {
                positionUndo(&pos);
                played.pop_back();
            } else {
                const int x = rng() % n, y = rng() % n;
                if (pos.stone[cellOf(x, y)] != kCellEmpty)
                    continue;
                positionMake(&pos, cellOf(x, y));
                played.push_back(cellOf(x, y));
            }
            if (step % 5 == 0)
                expectRecounted(pos);
        }
        expectRecounted(pos);
        while (!played.empty()) {
            positionUndo(&pos);
            played.pop_back();
        }
        Position fresh;
        positionSet(&fresh, board, n);
        expectRecounted(pos);
        EXPECT_EQ(pos.hash, fresh.hash);
        EXPECT_EQ(pos.worthSum[0], fresh.worthSum[0]);
    }
    size = kMaxSide;
}

} // namespace

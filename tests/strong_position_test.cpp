// The strong engine's incremental position against a recount from the
// stones alone, after random sequences of moves and take-backs; the shape
// rules are recounted here by plain board scans, not by the line keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "strong/movePick.h"
#include "strong/position.h"
#include "strong/shapes.h"
#include "strong_recount.h"

namespace {

using strongRecount::Grid;
using strongRecount::gridOf;
using strongRecount::naiveShape;
using strongRecount::naiveThreat;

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
                    shapes[d] = naiveShape(g, x, y, d, side + 1, kFiveFreestyle);
                    ASSERT_EQ(shapeAt(pos, side, cell, d), shapes[d])
                        << "side " << side << " cell " << x << "," << y << " direction " << d;
                    combo |= shapes[d] << (3 * d);
                }
                const int threat = naiveThreat(shapes);
                ASSERT_EQ(pos.threat[side][cell], threat) << "side " << side << " cell " << x << "," << y;
                ASSERT_EQ(pos.worth[side][cell], gWorthTable[pos.evalTable[side]][combo]);
                counts[side][threat]++;
                worthSum[side] += gWorthTable[pos.evalTable[side]][combo];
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
        strongRecount::playAtRandom(pos, rng, 60, 5, played, expectRecounted);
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

// The picker gives every listed move once, the table's move first, then
// best score first and equal scores in the order they were listed, however
// many moves a node asks for.
TEST(StrongPicker, GivesTheMovesBestFirstTiesInListOrder)
{
    std::mt19937 rng(20270103);
    static int history[kPadCells];
    int ordered = 0;
    for (int round = 0; round < 40; round++) {
        Board board = {};
        for (int i = 0; i < 30; i++)
            board[5 + rng() % 10][5 + rng() % 10] = rng() % 2 ? 1 : -1;
        Position pos;
        positionSet(&pos, board, kMaxSide);
        // Sparse, coarse history makes both spread scores and many ties.
        for (int &h : history)
            h = rng() % 4 == 0 ? static_cast<int>(rng() % 4) << 10 : 0;
        const int listedFirst = round % 2 ? kNoCell : cellOf(3, 3);
        MovePick pick;
        pickStart(&pick, pos, PickHints{listedFirst, {kNoCell, kNoCell}, round % 3 ? history : nullptr});
        // Under a threat the list is the few answers: nothing to order.
        if (pick.forced)
            continue;
        const MovePick listed = pick;
        ASSERT_GT(listed.count, 8);
        ordered++;
        std::vector<int> order(static_cast<size_t>(listed.count));
        for (int i = 0; i < listed.count; i++)
            order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return listed.scores[a] > listed.scores[b]; });
        if (listed.ttMove != kNoCell) {
            EXPECT_EQ(pickNext(&pick), listed.ttMove);
        }
        for (int i : order)
            EXPECT_EQ(pickNext(&pick), listed.cells[i]);
        EXPECT_EQ(pickNext(&pick), kNoCell);
    }
    EXPECT_GE(ordered, 10);
}

} // namespace

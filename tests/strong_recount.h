// A plain recount of Ostrel Strong's shapes and threats for the tests: the
// stones on a plain grid, every shape found by trying stones and counting
// the cells that would win, under each rule's five. Apart from the engine's
// line keys and tables on purpose.
#pragma once

#include <random>
#include <vector>

#include "strong/position.h"
#include "strong/shapes.h"

namespace strongRecount {

// The stones as colours 0 empty, 1 black, 2 white, on a plain grid.
struct Grid {
    int n;
    int c[kMaxSide][kMaxSide];
};

constexpr int kDx[4] = {1, 0, 1, 1}; // the engine's line directions
constexpr int kDy[4] = {0, 1, 1, -1};

inline int at(const Grid &g, int x, int y)
{
    return x >= 0 && y >= 0 && x < g.n && y < g.n ? g.c[x][y] : -1;
}

// Whether the own stone at (x, y) wins along d under `kind`, read from the
// whole run and the cells past its ends.
inline bool winsAlong(const Grid &g, int x, int y, int d, int own, int kind)
{
    int lo = 0, hi = 0;
    while (at(g, x + (lo - 1) * kDx[d], y + (lo - 1) * kDy[d]) == own)
        lo--;
    while (at(g, x + (hi + 1) * kDx[d], y + (hi + 1) * kDy[d]) == own)
        hi++;
    const int run = hi - lo + 1;
    const int other = 3 - own;
    const bool blocked = at(g, x + (lo - 1) * kDx[d], y + (lo - 1) * kDy[d]) == other &&
                         at(g, x + (hi + 1) * kDx[d], y + (hi + 1) * kDy[d]) == other;
    switch (kind) {
    case kFiveFreestyle:
        return run >= 5;
    case kFiveExact:
        return run == 5;
    case kFiveCaro:
        return run >= 6 || (run == 5 && !blocked);
    case kFiveCaroExact:
        return run == 5 && !blocked;
    }
    return false;
}

inline int completions(Grid &g, int x, int y, int d, int own, int kind)
{
    int count = 0;
    for (int k = -4; k <= 4; k++) {
        const int px = x + k * kDx[d], py = y + k * kDy[d];
        if (k == 0 || at(g, px, py) != 0)
            continue;
        g.c[px][py] = own;
        count += winsAlong(g, x, y, d, own, kind);
        g.c[px][py] = 0;
    }
    return count;
}

inline int reach(Grid &g, int x, int y, int d, int own, int kind, int extra)
{
    if (extra == 0) {
        const int n = completions(g, x, y, d, own, kind);
        return n >= 2 ? 2 : n;
    }
    int best = 0;
    for (int k = -4; k <= 4 && best < 2; k++) {
        const int px = x + k * kDx[d], py = y + k * kDy[d];
        if (k == 0 || at(g, px, py) != 0)
            continue;
        g.c[px][py] = own;
        const int r = reach(g, x, y, d, own, kind, extra - 1);
        best = r > best ? r : best;
        g.c[px][py] = 0;
    }
    return best;
}

inline int naiveShape(Grid &g, int x, int y, int d, int own, int kind)
{
    g.c[x][y] = own;
    int shape = kShapeNone;
    if (winsAlong(g, x, y, d, own, kind)) {
        shape = kShapeFive;
    } else if (int r = reach(g, x, y, d, own, kind, 0)) {
        shape = r == 2 ? kShapeFourOpen : kShapeFour;
    } else if (int r1 = reach(g, x, y, d, own, kind, 1)) {
        shape = r1 == 2 ? kShapeThreeOpen : kShapeThreeClosed;
    } else if (int r2 = reach(g, x, y, d, own, kind, 2)) {
        shape = r2 == 2 ? kShapeTwoOpen : kShapeTwoClosed;
    }
    g.c[x][y] = 0;
    return shape;
}

inline int naiveThreat(const int shapes[4])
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

inline Grid gridOf(const Position &pos)
{
    Grid g;
    g.n = pos.side;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            g.c[x][y] = x < g.n && y < g.n ? pos.stone[cellOf(x, y)] : 0;
    return g;
}

// Random moves and take-backs on `pos` (about one step in three takes a
// move back): `steps` tries, `check(pos)` after every `every`-th one that
// played. The cells still played are left in `played`, first move first.
template <typename Check>
void playAtRandom(Position &pos, std::mt19937 &rng, int steps, int every, std::vector<int> &played, Check check)
{
    const int n = pos.side;
    for (int step = 0; step < steps; step++) {
        if (!played.empty() && rng() % 3 == 0) {
            positionUndo(&pos);
            played.pop_back();
        } else {
            const int x = rng() % n, y = rng() % n;
            if (pos.stone[cellOf(x, y)] != kCellEmpty)
                continue;
            positionMake(&pos, cellOf(x, y));
            played.push_back(cellOf(x, y));
        }
        if (step % every == 0)
            check(pos);
    }
}

}  // namespace strongRecount

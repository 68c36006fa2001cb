// Forbidden-move detection: the move is put on the board and each line
// through it is read for fives, fours and threes. A three counts only when
// one of its straight-four points is itself a legal move, which asks the
// same question one stone deeper.
#include "strong/renju.h"

// Threes nest seldom more than a few levels deep; at this depth a three is
// taken as real without asking.
constexpr int kMaxRenjuDepth = 8;

// The length of black's run through `cell` along `step`.
static int runThrough(const uint8_t *stone, int cell, int step, int black)
{
    int run = 1;
    for (int c = cell + step; stone[c] == black; c += step)
        run++;
    for (int c = cell - step; stone[c] == black; c -= step)
        run++;
    return run;
}

// The empty cells (up to 2) along `step` within 4 of `cell` that would give
// black an exact five through `cell`; returns their count, offsets in `at`.
static int fivePoints(uint8_t *stone, int cell, int step, int black, int at[2])
{
    int n = 0;
    for (int k = -4; k <= 4; k++) {
        const int c = cell + k * step;
        if (k == 0 || stone[c] != kCellEmpty)
            continue;
        stone[c] = static_cast<uint8_t>(black);
        const bool five = runThrough(stone, cell, step, black) == 5;
        stone[c] = kCellEmpty;
        if (five) {
            if (n < 2)
                at[n] = k;
            n++;
        }
    }
    return n;
}

// The fours black's stone on `cell` makes along `step`: a straight four
// (five points 5 apart) is one; two apart points on one line are two.
static int foursAlong(uint8_t *stone, int cell, int step, int black)
{
    int at[2];
    const int n = fivePoints(stone, cell, step, black, at);
    if (n == 2 && at[1] - at[0] == 5)
        return 1;
    return n;
}

static bool forbiddenAt(uint8_t *stone, int cell, int black, int depth);

// Whether black's stone on `cell` makes a three along `step`: some empty
// cell within 4 makes a straight four through `cell` there, and is legal.
static bool threeAlong(uint8_t *stone, int cell, int step, int black, int depth)
{
    for (int k = -4; k <= 4; k++) {
        const int c = cell + k * step;
        if (k == 0 || stone[c] != kCellEmpty)
            continue;
        stone[c] = static_cast<uint8_t>(black);
        int at[2];
        const bool straight = fivePoints(stone, cell, step, black, at) == 2 && at[1] - at[0] == 5;
        bool real = false;
        if (straight) {
            stone[c] = kCellEmpty;
            real = depth >= kMaxRenjuDepth || !forbiddenAt(stone, c, black, depth + 1);
        }
        stone[c] = kCellEmpty;
        if (real)
            return true;
    }
    return false;
}

// `cell` is empty on entry and on return.
static bool forbiddenAt(uint8_t *stone, int cell, int black, int depth)
{
    stone[cell] = static_cast<uint8_t>(black);
    bool five = false, overline = false;
    for (int d = 0; d < 4; d++) {
        const int run = runThrough(stone, cell, kStep[d], black);
        five = five || run == 5;
        overline = overline || run > 5;
    }
    bool forbidden = false;
    if (!five) {
        int fours = 0;
        int threes = 0;
        for (int d = 0; d < 4; d++) {
            const int f = foursAlong(stone, cell, kStep[d], black);
            fours += f;
            if (f == 0 && threeAlong(stone, cell, kStep[d], black, depth))
                threes++;
        }
        forbidden = overline || fours >= 2 || threes >= 2;
    }
    stone[cell] = kCellEmpty;
    return forbidden;
}

bool renjuForbidden(uint8_t *stone, int cell, int black)
{
    return forbiddenAt(stone, cell, black, 0);
}

bool renjuForbiddenNear(uint8_t *stone, int cell, int black)
{
    return forbiddenAt(stone, cell, black, kMaxRenjuDepth);
}

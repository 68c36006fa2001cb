// Move text and five in a row, as every tool checks them.
#include "gameRules.h"

namespace {

// A value stops growing once it reaches this cap. The largest value still multiplied is 99999, so
// no result passes 999999 and int cannot overflow.
constexpr int kMoveCap = 100000;

// [direction] the step along each of the four lines through a cell.
constexpr int kStepX[4] = {1, 0, 1, 1};
// Paired with kStepX by index. Each line is stored in one direction only; callers negate both
// steps to walk the other way.
constexpr int kStepY[4] = {0, 1, 1, -1};

// Stones of `value` next to x,y going (dx, dy), not counting x,y itself.
int runFrom(const ToolBoard &board, int x, int y, int dx, int dy, int value)
{
    int run = 0;
    for (x += dx, y += dy; x >= 0 && y >= 0 && x < board.size && y < board.size; x += dx, y += dy) {
        if (board.cell[x][y] != value)
            break;
        ++run;
    }
    return run;
}

}  // namespace

bool parseMoveText(const std::string &text, int &x, int &y)
{
    int *target = &x;
    x = y = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            *target = *target >= kMoveCap ? kMoveCap : *target * 10 + (c - '0');
            ++digits;
        } else if (c == ',' && target == &x && digits > 0) {
            target = &y;
            digits = 0;
        } else {
            return false;
        }
    }
    // Turns away text that stops early: "7" never reaches y, and "7," reaches it with the digit
    // count back at 0.
    return target == &y && digits > 0;
}

bool makesFive(const ToolBoard &board, int x, int y)
{
    const int value = board.cell[x][y];
    if (value == 0)
        return false;
    for (int d = 0; d < 4; ++d) {
        // The 1 is the stone at x,y, which runFrom leaves out: two stones on either side give 1 +
        // 2 + 2 = 5.
        const int run = 1 + runFrom(board, x, y, kStepX[d], kStepY[d], value) +
                        runFrom(board, x, y, -kStepX[d], -kStepY[d], value);
        if (run >= 5)
            return true;
    }
    return false;
}

namespace {

bool onBoard(const ToolBoard &b, int x, int y)
{
    return x >= 0 && y >= 0 && x < b.size && y < b.size;
}

int valueAt(const ToolBoard &b, int x, int y)
{
    return onBoard(b, x, y) ? b.cell[x][y] : -1;  // -1: past the edge
}

// The run of `value` through x,y along d: its first and last offsets.
void runEnds(const ToolBoard &b, int x, int y, int d, int value, int &lo, int &hi)
{
    // lo is at most 0 and hi at least 0, so the run's length is hi - lo + 1. The cell x,y counts
    // as part of it without being looked at.
    lo = -runFrom(b, x, y, -kStepX[d], -kStepY[d], value);
    hi = runFrom(b, x, y, kStepX[d], kStepY[d], value);
}

bool exactFiveAlong(const ToolBoard &b, int x, int y, int d, int value)
{
    int lo, hi;
    runEnds(b, x, y, d, value, lo, hi);
    return hi - lo + 1 == 5;
}

// The empty cells within 4 along d that give `black` an exact five through
// x,y; their offsets go to `at` (at most 2 kept), the count is returned.
int fivePointsAlong(ToolBoard &b, int x, int y, int d, int black, int at[2])
{
    int n = 0;
    for (int k = -4; k <= 4; ++k) {
        const int px = x + k * kStepX[d], py = y + k * kStepY[d];
        if (k == 0 || valueAt(b, px, py) != 0)
            continue;
        b.cell[px][py] = black;
        if (exactFiveAlong(b, x, y, d, black)) {
            if (n < 2)
                at[n] = k;
            ++n;
        }
        b.cell[px][py] = 0;
    }
    return n;
}

bool straightFourAlong(ToolBoard &b, int x, int y, int d, int black)
{
    int at[2];
    // Two completing cells 5 apart enclose four stones: with stones at offsets 0 to 3 they are -1
    // and 4. The count is tested first because `at` is filled only as far as the count.
    return fivePointsAlong(b, x, y, d, black, at) == 2 && at[1] - at[0] == 5;
}

bool forbiddenAt(ToolBoard &b, int x, int y, int black);

// A three along d: some empty cell within 4 makes a straight four through
// x,y and may itself be played.
bool threeAlong(ToolBoard &b, int x, int y, int d, int black)
{
    for (int k = -4; k <= 4; ++k) {
        const int px = x + k * kStepX[d], py = y + k * kStepY[d];
        if (k == 0 || valueAt(b, px, py) != 0)
            continue;
        b.cell[px][py] = black;
        const bool straight = straightFourAlong(b, x, y, d, black);
        // The trial stone comes off before forbiddenAt, which places and removes it itself. Stones
        // of the outer calls stay on the board, so each level has fewer empty cells and the
        // recursion ends.
        b.cell[px][py] = 0;
        if (straight && !forbiddenAt(b, px, py, black))
            return true;
    }
    return false;
}

// x,y must be empty on entry, since the cell is set to 0 at the end.
bool forbiddenAt(ToolBoard &b, int x, int y, int black)
{
    b.cell[x][y] = black;
    bool five = false, overline = false;
    for (int d = 0; d < 4; ++d) {
        int lo, hi;
        runEnds(b, x, y, d, black, lo, hi);
        five = five || hi - lo + 1 == 5;
        overline = overline || hi - lo + 1 > 5;
    }
    int fours = 0, threes = 0;
    for (int d = 0; d < 4 && !five; ++d) {
        int at[2];
        const int n = fivePointsAlong(b, x, y, d, black, at);
        // A straight four has two completing cells but counts once. In X_XXX_X, seen from the
        // middle stone, they are at -2 and 2, only 4 apart, and count as two fours.
        const int f = n == 2 && at[1] - at[0] == 5 ? 1 : n;
        fours += f;
        threes += f == 0 && threeAlong(b, x, y, d, black);
    }
    b.cell[x][y] = 0;
    return !five && (overline || fours >= 2 || threes >= 2);
}

}  // namespace

GameRule gameRuleOf(int bits)
{
    // Must come before the bit tests: -1 has every bit set and would read as renju.
    if (bits < 0)
        return kGameFreestyle;
    if (bits & 4)
        return kGameRenju;
    if (bits & 8)
        return bits & 1 ? kGameCaroExact : kGameCaro;
    return bits & 1 ? kGameStandard : kGameFreestyle;
}

bool winsUnderRule(const ToolBoard &board, int x, int y, GameRule rule, int black)
{
    const int value = board.cell[x][y];
    if (value == 0)
        return false;
    const bool caro = rule == kGameCaro || rule == kGameCaroExact;
    const bool sixWins = rule == kGameFreestyle || rule == kGameCaro || (rule == kGameRenju && value != black);
    for (int d = 0; d < 4; ++d) {
        int lo, hi;
        runEnds(board, x, y, d, value, lo, hi);
        const int run = hi - lo + 1;
        if (run < 5 || (run > 5 && !sixWins))
            continue;
        // Only caro's exact five goes on to the look at its end cells; a longer run got this far
        // because the rule accepts it.
        if (run > 5 || !caro)
            return true;
        const int before = valueAt(board, x + (lo - 1) * kStepX[d], y + (lo - 1) * kStepY[d]);
        const int after = valueAt(board, x + (hi + 1) * kStepX[d], y + (hi + 1) * kStepY[d]);
        const bool blocked = before > 0 && before != value && after > 0 && after != value;
        if (!blocked)
            return true;
    }
    return false;
}

bool renjuForbiddenMove(ToolBoard &board, int x, int y, int black)
{
    return forbiddenAt(board, x, y, black);
}

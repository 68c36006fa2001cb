// Move text and five in a row, as every tool checks them.
#include "gameRules.h"

namespace {

constexpr int kMoveCap = 100000;

// [direction] the step along each of the four lines through a cell.
constexpr int kStepX[4] = {1, 0, 1, 1};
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
    return target == &y && digits > 0;
}

bool makesFive(const ToolBoard &board, int x, int y)
{
    const int value = board.cell[x][y];
    if (value == 0)
        return false;
    for (int d = 0; d < 4; ++d) {
        const int run = 1 + runFrom(board, x, y, kStepX[d], kStepY[d], value) +
                        runFrom(board, x, y, -kStepX[d], -kStepY[d], value);
        if (run >= 5)
            return true;
    }
    return false;
}

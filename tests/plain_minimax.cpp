// The tests' plain minimax, written from the rules rather than from the
// searches it checks: no bound, no table, no pruning.
#include "plain_minimax.h"

#include <cstring>

#include "evaluate.h"
#include "pickPoint.h"
#include "settings.h"

int plainMinimax(const Board &board, int depth, int width, Coord *move)
{
    const int side = depth % 2 == 0 ? 1 : -1;
    Coord c[kMaxWidth];
    const auto forced = [&](int value) {
        if (move)
            *move = c[0];
        return value;
    };
    if (searchToFivePoint(board, side, c))
        return forced(side * kWinScore);
    if (searchToFivePoint(board, -side, c))
        return forced(-side * kWinScore);
    if (searchToFourPoint(board, side, c))
        return forced(side * kWinScore);
    if (depth == 0)
        return evaluate(board);
    const int num = pickPoint(board, side, width, c);
    if (num == 0)
        return 0;
    int best = 0;
    for (int i = 0; i < num; i++) {
        Board child;
        std::memcpy(child, board, sizeof child);
        child[c[i].x][c[i].y] = side;
        const int v = plainMinimax(child, depth - 1, width, nullptr);
        // Strict, so the first of equally good candidates stays the best.
        if (i == 0 || (side == 1 ? v > best : v < best)) {
            best = v;
            if (move)
                *move = c[i];
        }
    }
    return best;
}

// The analysis lines: one think per line, the earlier lines' moves left
// out of the root.
#include "strong/lines.h"

#include "strong/context.h"
#include "strong/search.h"

// Whether a think with moves left out found a move worth showing: on an
// empty cell outside the mask, after a finished search iteration or with a
// proved result. A think with nothing left to search answers with a cell
// the picker merely offers.
static bool usableLine(const Board &board, const CellMask &excluded, const StrongResult &r)
{
    if (!isEmpty(board, r.move.x, r.move.y) || excluded[r.move.x][r.move.y])
        return false;
    return r.depth > 0 || r.score > kMateBound || r.score < -kMateBound;
}

int strongLines(const Board &board, const StrongLimits &limits, int wanted, StrongResult *lines)
{
    return strongLinesIn(strongDefaultContext(), board, limits, wanted, lines);
}

int strongLinesIn(SearchContext *ctx, const Board &board, const StrongLimits &limits, int wanted,
                  StrongResult *lines)
{
    if (wanted > kStrongMaxLines)
        wanted = kStrongMaxLines;
    if (wanted <= 0)
        return 0;
    CellMask excluded;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            excluded[x][y] = false;
    strongThinkIn(ctx, board, limits, &lines[0]);
    int count = 1;
    while (count < wanted) {
        const Coord last = lines[count - 1].move;
        excluded[last.x][last.y] = true;
        strongThinkExcludingIn(ctx, board, limits, &excluded, &lines[count]);
        if (!usableLine(board, excluded, lines[count]))
            break;
        count++;
    }
    return count;
}

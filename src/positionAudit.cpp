// The kept position checked against the board-wide functions computed from
// scratch on its board: what tests run after every play and take-back.
#include <initializer_list>

#include "evaluate.h"
#include "pickPoint.h"
#include "position.h"
#include "zobrist.h"

// The forced-move answers against the board-wide scans.
static int auditForcedCells(const Board &board)
{
    int differences = 0;
    for (int side : {1, -1}) {
        Coord kept{-1, -1}, fresh{-1, -1};
        const bool a = fivePoint(side, &kept);
        const bool b = searchToFivePoint(board, side, &fresh) != 0;
        differences += a != b || (a && (kept.x != fresh.x || kept.y != fresh.y));
        Coord keptFour[3], freshFour[3];
        const int ka = fourPoint(side, keptFour);
        const int kb = searchToFourPoint(board, side, freshFour);
        differences += ka != kb;
        for (int i = 0; i < ka && ka == kb; i++)
            differences += keptFour[i].x != freshFour[i].x || keptFour[i].y != freshFour[i].y;
    }
    return differences;
}

// Both point grids against scorePoints of the board seen from each side.
static int auditGrids(const Board &board)
{
    Board reverted;
    revertBoard(board, reverted);
    int differences = 0;
    for (int side : {1, -1}) {
        PointGrid fresh;
        scorePoints(side == 1 ? board : reverted, fresh);
        const PointGrid &kept = pointScores(side);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++)
                differences += fresh[x][y] != kept[x][y];
    }
    return differences;
}

int auditKeptPosition()
{
    const SearchPosition &p = gSearchPosition;
    int differences = auditKeptLines() + auditForcedCells(p.board) + auditGrids(p.board);
    differences += p.eval != evaluate(p.board);
    differences += boardHash(p.board) != p.hash;
    differences += size * size - countEmpty(p.board) != p.stones;
    return differences;
}

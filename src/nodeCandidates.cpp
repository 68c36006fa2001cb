// A node's candidates on the kept position. The order is the selection's
// (topSelection gives it from the few cells that can reach the places);
// what is kept here is which cells are worth ranking at all.
#include "nodeCandidates.h"

#include <cassert>
#include <initializer_list>

#include "position.h"
#include "topSelection.h"

namespace {

// The cells of one point grid scoring at least `bound` (never below 1,
// so no occupied cell): a node ranks these instead of every cell, found by
// one scan of the grid when it selects (cheaper than keeping them listed
// through every play and take-back). On a sparse board a crowd of cells
// far from every stone scores alike; when the places reach into such a
// crowd, it is not listed but counted: the crowd's cells score bound - 1,
// and every cell outside the pool and the crowd scores less. A selection
// picks a new bound when the pool no longer reaches width + 1 cells or has
// grown past kMaxPool.
struct CellPool {
    int bound;   // kNoPool: not chosen yet, nothing reaches it
    bool crowd;  // the crowd below the bound is counted
};
constexpr int kNoPool = 0x7fffffff;
constexpr int kPoolSpare = 8;  // cells a rebuilt pool holds beyond the width + 1 ranked
constexpr int kMaxPool = 32;   // past this a pool usually costs more to rank than to rebuild
CellPool sPool[2] = {{kNoPool, false}, {kNoPool, false}};  // [side index]

GridCells sRanked;  // the cells ranked last

// Gives the pool of `grid`, side index s, a bound that lets about
// width + 1 + kPoolSpare cells in.
void rebuildPool(int s, const PointGrid &grid, int width)
{
    static GridCells all;
    positiveCells(grid, all);
    const int rank = width + 1 + kPoolSpare;
    int bound = 1, unused = 0;
    if (all.num > rank)
        rankScores(all, rank, &bound, &unused);
    int atLeast = 0;
    for (int i = 0; i < all.num; i++)
        atLeast += all.value[i] >= bound;
    CellPool &pool = sPool[s];
    // A crowd at the bound is counted instead of listed.
    pool.crowd = atLeast > kMaxPool && bound > 1;
    pool.bound = pool.crowd ? bound + 1 : max(1, bound);
}

// The cells of `grid`, side index s, in its crowd: 0 when the pool counts
// none.
int crowdSize(int s, const PointGrid &grid)
{
    if (!sPool[s].crowd)
        return 0;
    const int crowdScore = sPool[s].bound - 1, end = gridEnd();
    const int *flat = &grid[0][0];
    int num = 0;
    for (int i = 0; i < end; i++)
        num += flat[i] == crowdScore;
    return num;
}

// The pool of the grid for `side` with its scores, in cell order, with a
// new bound first when it no longer fits; false when fewer than width + 1
// cells score above 0.
bool poolCells(int side, const PointGrid &grid, int width, GridCells &c)
{
    const int s = sideIndex(side);
    const auto reaches = [s, &grid, width, &c] {
        return c.num >= width + 1 || c.num + crowdSize(s, grid) >= width + 1;
    };
    bool fits = false;
    if (sPool[s].bound != kNoPool) {
        cellsAtLeast(grid, sPool[s].bound, c);
        fits = c.num <= kMaxPool && reaches();
    }
    if (!fits) {
        rebuildPool(s, grid, width);
        cellsAtLeast(grid, sPool[s].bound, c);
    }
    return fits || reaches();
}

// The width-th best score of the pool of side index s in *place and the
// (width + 1)-th in *next, from its cells c: past the cells listed, the
// places go to the crowd.
void rankPool(int s, const GridCells &c, int width, int *place, int *next)
{
    if (c.num > width) {
        rankScores(c, width, place, next);
        return;
    }
    const int crowdScore = sPool[s].bound - 1;
    int lowest = crowdScore;
    for (int i = 0; i < c.num; i++)
        lowest = i == 0 ? c.value[i] : min(lowest, c.value[i]);
    *place = c.num == width ? lowest : crowdScore;
    *next = crowdScore;
}

// The selection over the whole grid, for when the pool cannot stand in.
int selectAll(const PointGrid &grid, int width, Coord cand[])
{
    const SearchPosition &p = gSearchPosition;
    return selectEmptyCells(grid, p.board, p.stones, width, cand);
}

// Puts the first num of the cells and values best value first, equal
// values in the order given, and writes the cells to out[].
void sortBestFirst(int value[], uint16_t cell[], int num, Coord out[])
{
    for (int i = 0; i < num; i++) {
        const int v = value[i];
        const uint16_t at = cell[i];
        int k = i;
        for (; k > 0 && value[k - 1] < v; k--) {
            value[k] = value[k - 1];
            cell[k] = cell[k - 1];
        }
        value[k] = v;
        cell[k] = at;
    }
    for (int i = 0; i < num; i++)
        out[i] = Coord{cell[i] / kMaxSide, cell[i] % kMaxSide};
}

}  // namespace

// Occupied cells score 0 in the grids, so every cell ranked above 0 is
// empty, and getTopN's first cells are selectEmptyCells' first cells.
int candidates(int side, int width, Coord cand[kMaxWidth])
{
    const int forced = forcedMoves(cand);
    if (forced)
        return forced;
    const PointGrid &grid = pointScores(side);
    const int s = sideIndex(side);
    if (poolCells(side, grid, width, sRanked)) {
        int threshold = 0, next = 0;
        rankPool(s, sRanked, width, &threshold, &next);
        // Places in the crowd need its cells listed, which takes a scan.
        if (threshold < sPool[s].bound) {
            static GridCells all;
            cellsAtLeast(grid, threshold, all);
            if (topInHeapOrder(all, threshold, width, cand))
                return width;
        } else if (topInHeapOrder(sRanked, threshold, width, cand)) {
            return width;
        }
    }
    return selectAll(grid, width, cand);
}

void startCandidates(int side, int width, NodeCandidates *c)
{
    c->side = side;
    c->width = width;
    c->tied = 0;
    c->forced = forcedMoves(c->sure);
    if (c->forced) {
        c->sureNum = c->forced;
        return;
    }
    const PointGrid &grid = pointScores(side);
    if (!poolCells(side, grid, width, sRanked)) {
        c->sureNum = selectAll(grid, width, c->sure);
        return;
    }
    int place = 0, next = 0;
    rankPool(sideIndex(side), sRanked, width, &place, &next);
    // With a gap after the width-th place the cells at or above it are the
    // candidates; otherwise those above it are, and the heap picks among
    // the ties. Pool cells score above 0, so all are empty.
    const int sureScore = place > next ? place : place + 1;
    // The sure cells picked out without a branch per cell (at most width
    // of them pass, so one spare slot past the width takes the last write),
    // then put best score first.
    int value[kMaxWidth + 1];
    uint16_t cell[kMaxWidth + 1];
    int num = 0;
    for (int i = 0; i < sRanked.num; i++) {
        const int v = sRanked.value[i];
        value[num] = v;
        cell[num] = sRanked.cell[i];
        num += v >= sureScore;
    }
    assert(num <= width);
    c->sureNum = num;
    sortBestFirst(value, cell, num, c->sure);
    c->tied = width - c->sureNum;
    c->placeScore = place;
}

bool surelyCandidate(int side, int width, Coord move)
{
    if (gSearchPosition.board[move.x][move.y] != 0)
        return false;
    Coord forced[3];
    const int forcedNum = forcedMoves(forced);
    if (forcedNum > 0) {
        for (int i = 0; i < forcedNum; i++)
            if (forced[i].x == move.x && forced[i].y == move.y)
                return true;
        return false;
    }
    // Occupied cells and those outside the in-play area score 0, so above
    // 0 the grid can be counted in one straight loop. The kept grids are
    // aligned, which lets the count compare straight from memory.
    const int *cell = static_cast<const int *>(__builtin_assume_aligned(&pointScores(side)[0][0], kGridAlign));
    const int v = cell[move.x * kMaxSide + move.y];
    if (v <= 0)
        return false;
    // Counted a block at a time, so that a cell outranked by more than the
    // width stops the count early, as most of those that fail are.
    constexpr int kBlock = 40;
    static_assert(kMaxCells % kBlock == 0, "whole blocks");
    const int end = gridEnd();
    int atLeast = 0;
    for (int b = 0; b < end && atLeast <= width; b += kBlock)
        for (int i = b; i < b + kBlock; i++)
            atLeast += cell[i] >= v;
    return atLeast <= width;
}

int finishCandidates(const NodeCandidates &c, Coord rest[kMaxWidth])
{
    if (c.tied == 0)
        return 0;
    assert(c.placeScore > 0);
    // The width-th best score is known: only the order of the cells
    // scoring at least it is left to find.
    const PointGrid &grid = pointScores(c.side);
    static GridCells cells;
    cellsAtLeast(grid, c.placeScore, cells);
    Coord top[kMaxWidth];
    int num = c.width;
    if (!topInHeapOrder(cells, c.placeScore, c.width, top))
        num = selectAll(grid, c.width, top);
    int restNum = 0;
    for (int i = 0; i < num; i++)
        if (grid[top[i].x][top[i].y] == c.placeScore)
            rest[restNum++] = top[i];
    assert(restNum == c.tied);
    return restNum;
}

void resetCellPools()
{
    for (CellPool &pool : sPool)
        pool = CellPool{kNoPool, false};
}

int auditCandidates(int width)
{
    const Board &board = gSearchPosition.board;
    int differences = 0;
    for (int side : {1, -1}) {
        Coord kept[kMaxWidth], fresh[kMaxWidth];
        const int ka = candidates(side, width, kept);
        const int kb = pickPoint(board, side, width, fresh);
        differences += ka != kb;
        for (int i = 0; i < ka && ka == kb; i++)
            differences += kept[i].x != fresh[i].x || kept[i].y != fresh[i].y;

        // The staged candidates are the same cells, each once.
        NodeCandidates staged;
        startCandidates(side, width, &staged);
        Coord rest[kMaxWidth];
        const int restNum = finishCandidates(staged, rest);
        differences += staged.sureNum + restNum != kb;
        for (int k = 0; k < kb; k++) {
            int found = 0;
            for (int i = 0; i < staged.sureNum + restNum; i++) {
                const Coord c = i < staged.sureNum ? staged.sure[i] : rest[i - staged.sureNum];
                found += fresh[k].x == c.x && fresh[k].y == c.y;
            }
            differences += found != 1;
        }
    }
    return differences;
}

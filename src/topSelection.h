// The top-N selection's order without the whole heap: getTopN's first cells
// of a grid of scores, ties in the heap's own order, found by working only
// the heap positions above the few cells that can reach those places. Pure
// functions of a grid and the board size; the caller picks the cells to
// rank.
#pragma once

#include <cstdint>

#include "common.h"

// Some cells of a grid with their scores; cell[i] is x * kMaxSide + y.
struct GridCells {
    int num;
    uint16_t cell[kMaxCells];
    int value[kMaxCells];
};

// More cells at or above the last wanted score than this, and topInHeapOrder
// leaves the work to the whole heap.
constexpr int kMaxHighCells = 64;

// The end of a grid's cells that can score above 0, x * kMaxSide + y,
// rounded up to a multiple of 8: rows past the in-play area hold 0.
inline int gridEnd()
{
    static_assert(kMaxCells % 8 == 0, "whole groups");
    return min(kMaxCells, (size * kMaxSide + 7) / 8 * 8);
}

// Lists the cells of `score` scoring above 0 in c, in cell order. Cells
// outside the in-play area must hold 0.
void positiveCells(const int (&score)[kMaxSide][kMaxSide], GridCells &c);

// Lists the cells of `score` scoring at least `bound` (above 0) in c, in
// cell order. Cells outside the in-play area must hold 0. `score` must
// start on a 16-byte boundary, as every array of its size does that is a
// variable of its own (the x86-64 ABI's rule), so that the scan compares
// straight from memory.
void cellsAtLeast(const int (&score)[kMaxSide][kMaxSide], int bound, GridCells &c);

// The rank-th largest of c's scores in *atRank and the (rank + 1)-th in
// *afterRank (1 <= rank < c.num). Only scores are ranked, so no tie order
// is involved.
void rankScores(const GridCells &c, int rank, int *atRank, int *afterRank);

// Writes getTopN's first expectedNum cells of a grid to bestPoints[], in
// its order, ties included, given that the grid's expectedNum-th best
// score is `threshold` (above 0), that c lists every cell scoring at least
// it, and that no score of the grid is negative. False, with nothing
// written, when more than kMaxHighCells cells of c score at least the
// threshold.
bool topInHeapOrder(const GridCells &c, int threshold, int expectedNum, Coord bestPoints[]);

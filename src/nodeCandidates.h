// A search node's candidates on the kept position: pickPoint's moves, from
// the forced-move answers and the kept point grids, with the cell pools
// that spare a node ranking every cell, and the staged form that leaves the
// selection's tie order until a node needs it.
#pragma once

#include "common.h"
#include "pickPoint.h"

// pickPoint(board, side, width, cand) on the position: the forced moves if
// any, otherwise the best `width` (1 to kMaxWidth) empty cells scored for
// `side` in the selection's order.
int candidates(int side, int width, Coord cand[kMaxWidth]);

// A node's candidates found in stages, so that a node whose first moves
// close its window does not pay for the selection's tie order: the cells
// scoring above the (width + 1)-th best score are candidates whatever the
// order, and only a tie at the width-th place needs the heap.
struct NodeCandidates {
    int side, width;
    int forced;             // 1 to 3 when the candidates are forced moves, else 0
    int sureNum;            // candidates known so far: all of them unless tied > 0
    Coord sure[kMaxWidth];  // ... best score first
    int tied;               // candidates still to come from the cells tied at placeScore
    int placeScore;
};

// Fills c with the candidates(side, width) known without the tie order.
void startCandidates(int side, int width, NodeCandidates *c);

// True when `move` is surely among candidates(side, width) without ranking
// any cell: a forced move, or an empty cell that every tie at its score
// still leaves inside the width. False says nothing.
bool surelyCandidate(int side, int width, Coord move);

// The rest of candidates(c.side, c.width) (c.tied cells) on the position c
// was started on, in the selection's order. Returns c.tied.
int finishCandidates(const NodeCandidates &c, Coord rest[kMaxWidth]);

// Forgets the pools' bounds, so that the first selection after a
// setUpPosition chooses them for the new position: a bound chosen on
// another position still gives the same candidates, only more slowly.
void resetCellPools();

// Compares candidates and the staged candidates of `width` for both sides
// with pickPoint on the position's board; returns the number of
// differences, 0 when all agree.
int auditCandidates(int width);

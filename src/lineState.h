// The position a search works on, kept up to date move by move: the board
// with its stone count and Zobrist hash, and for every line of the board
// the facts the search asks about (its first five point and open three per
// side, its share of the evaluation) and its point worths, summed into one
// grid of point scores per side. A move refreshes only the four lines
// through its cell; the line results come from caches keyed by the line's
// content, since the few lines a search changes repeat their contents many
// times over.
#pragma once

#include <cstdint>

#include "common.h"
#include "pickPoint.h"

// The index of a side in per-side tables: [0] side 1, [1] side -1. The one
// mapping of cell values to slots is patternSlot's; sides skip its empty
// slot.
inline int sideIndex(int side)
{
    return patternSlot(side) - 1;
}

// The position being searched. Changed only through the functions below;
// the search reads it.
struct SearchPosition {
    Board board;    // in-play area as given, everything outside it empty
    int stones;     // stones on the in-play area
    uint64_t hash;  // Zobrist hash of the stones, the same on every run
    int eval;       // evaluate(board)
};
extern SearchPosition gSearchPosition;

// Sets up `board` (not changed) as the position, for the current size and
// line start table.
void setUpPosition(const Board &board);

// The position's hash after `side` plays the empty cell c.
uint64_t hashAfter(Coord c, int side);

// Plays `side` (1 or -1) on the empty in-play cell c, and takes it back.
// Take-backs must mirror plays, last first. With bothGrids false only the
// point grid of the side to move next (-side) is brought up to date, and
// only when the position's candidates are first asked for: a play before
// leaves, whose position is asked nothing of side's grid and plays no
// further move before its take-back.
void playMove(Coord c, int side, bool bothGrids = true);
void takeBackMove(Coord c, int side);

// searchToFivePoint on the position: true and the first five point of
// `side` in scan order in *cell, or false.
bool fivePoint(int side, Coord *cell);

// searchToFourPoint on the position: the number of cells written (0 when
// `side` has no open three).
int fourPoint(int side, Coord cells[3]);

// The value of a position decided by pickPoint's forced-move rules before
// any search, from side 1, with `side` to move: true and *value set, or
// false when no rule applies.
bool forcedValue(int side, int *value);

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

// Starts loading what leafValue or playMove of `side` on `move` will read,
// so that a later call waits less for memory.
void prefetchMove(Coord move, int side);

// The value, from side 1, of the leaf that `side` playing the empty cell
// `move` leads to: what the search would find there at depth 0 (a forced
// result for the side then to move, or the evaluation), worked out from the
// four lines through the move without playing it.
int leafValue(Coord move, int side);

// selectEmptyCells(score, board, stones, expectedNum, bestPoints) exactly,
// order included, found by working only the heap positions above the
// cells that can reach the first expectedNum places, when they are few.
// score must be 0 on occupied cells and outside the in-play area, and
// never negative, as point scores are.
constexpr int kMaxHighCells = 64;  // more such cells and the whole heap is built
int selectTopEmptyCells(const int (&score)[kMaxSide][kMaxSide], const Board &board, int stones, int expectedNum,
                        Coord bestPoints[]);

// Compares every incrementally kept structure with what the board-wide
// functions compute from scratch on the position, using candidates of
// `width`; returns the number of differences, 0 when all agree.
int auditPosition(int width);

// Writes the line caches once, so that the first search of a process does
// not pay for bringing their memory in.
void warmUpLineCaches();

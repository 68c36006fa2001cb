// The kept position: the board a search works on, with its stone count,
// Zobrist hash and evaluation, kept up to date move by move. For every line
// of the board it keeps the line's key, its facts and its point worths
// (from the line cache), the worths summed into one grid of point scores
// per side, and which lines hold a five point or an open three, so that the
// forced-move questions need no scan. A play refreshes only the four lines
// through its cell; a take-back copies back what the play replaced.
#pragma once

#include <cassert>
#include <cstdint>

#include "common.h"
#include "lineCache.h"

// The position being searched. Changed only through the functions below;
// the search reads it.
struct SearchPosition {
    Board board;    // in-play area as given, everything outside it empty
    int stones;     // stones on the in-play area
    uint64_t hash;  // Zobrist hash of the stones, the same on every run
    int eval;       // evaluate(board)
};
extern SearchPosition gSearchPosition;

// Point scores of every cell, [x][y]: 0 on occupied cells and outside the
// in-play area, never negative.
using PointGrid = int[kMaxSide][kMaxSide];

// Sets up `board` (not changed) as the position, for the current size and
// line start table.
void setUpPosition(const Board &board);

// The position's hash after `side` plays the empty cell c.
uint64_t hashAfter(Coord c, int side);

// Which point grids a play brings up to date.
enum GridUpdate {
    kBothGrids,         // both, at once
    kNextGridOnDemand,  // only that of the side to move next, when pointScores first reads it
};

// Plays `side` (1 or -1) on the empty in-play cell c, and takes it back.
// Take-backs must mirror plays, last first. kNextGridOnDemand is for a
// play whose position is asked nothing of side's own grid and plays no
// further move before its take-back, as one ply above the leaves, where
// many positions are settled without a look at a grid.
void playMove(Coord c, int side, GridUpdate grids = kBothGrids);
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

// pickPoint's forced moves on the position: their count (1 to 3), or 0 when
// nothing is forced. Inline below.
inline int forcedMoves(Coord cand[3]);

// The point scores of every cell for `side` to move (scorePoints of the
// board seen from `side`). Brings a grid a play left pending up to date
// first; `side` must not be the side whose grid was left behind. Inline
// below.
inline const PointGrid &pointScores(int side);

// Starts loading what leafValue or playMove of `side` on `move` will read,
// so that a later call waits less for memory.
void prefetchMove(Coord move, int side);

// The value, from side 1, of the leaf that `side` playing the empty cell
// `move` leads to: what the search would find there at depth 0 (a forced
// result for the side then to move, or the evaluation), worked out from the
// four lines through the move without playing it.
int leafValue(Coord move, int side);

// Compares everything kept with what the board-wide functions compute from
// scratch on the position (line keys and their cached results, five points,
// open threes, evaluation, point grids, hash, stone count); returns the
// number of differences, 0 when all agree.
int auditKeptPosition();
// The part of it that looks inside: every line's key against the board and
// its cached result against a fresh one (auditLineResult), and the counts
// of lines holding a five point or an open three against their bits.
int auditKeptLines();

// ---------------------------------------------------------------------------
// The inline parts of the queries a search asks at every node, and the kept
// state they read, which only the functions above change.

constexpr int kGridAlign = 64;                // bytes: the kept grids start on a cache line
extern PointGrid gPointGrid[2];               // [side index]: point scores for that side to move
extern int gFiveLineNum[2], gFourLineNum[2];  // [side index]: lines holding a five point, an open three
extern int gStaleGrid;                        // the side index of a grid the last play left behind, or -1
// The side index of the grid a kNextGridOnDemand play has yet to bring up to
// date, or -1: many of those positions are settled by forced moves, the
// table or their line facts without ranking a cell, so their plays leave
// the grid work to the first look at it.
extern int gPendingGrid;

// The out-of-line parts: forcedMoves when some line holds a five point or
// an open three, and the bringing up to date of the pending grid.
int forcedMovesOnLines(Coord cand[3]);
void catchUpPendingGrid();

inline int forcedMoves(Coord cand[3])
{
    if (gFiveLineNum[0] + gFiveLineNum[1] + gFourLineNum[0] + gFourLineNum[1] == 0)
        return 0;  // the usual case, without a look at the line bits
    return forcedMovesOnLines(cand);
}

inline const PointGrid &pointScores(int side)
{
    assert(sideIndex(side) != gStaleGrid);
    if (gPendingGrid >= 0)
        catchUpPendingGrid();
    return gPointGrid[sideIndex(side)];
}

// Candidate selection: the forced-move scans, the point scoring of every
// cell, the top-N selection and the policy that picks a node's moves.
#pragma once

#include "common.h"

constexpr int kMaxWidth = 20;       // candidates a search node can hold
constexpr int kMaxPickCells = kMaxCells;  // cells point scoring can hand back

// Finds a cell where `side` completes five (or more) in a row. Returns 1 and
// the first such cell in scan order in *point, or 0.
int searchToFivePoint(const Board &board, int side, Coord *point);

// Finds the first open three of `side` in scan order: three stones and one
// empty cell in four cells of a line whose two outer neighbours are empty.
// Side 1: returns 1, point[0] the cell making the open four. Other side:
// returns the number of blocking cells written to point[0..2] (2 or 3).
// Returns 0 when there is none. `point` must hold 3 cells.
int searchToFourPoint(const Board &board, int side, Coord point[3]);

// The same two scans on one line of n cells (cells[j] is cell j): the
// position of the first five point of `side`, or -1; and the first open
// three's result with its cells as positions along the line.
int fivePointInLine(const int cells[], int n, int side);
int fourPointInLine(const int cells[], int n, int side, int pos[3]);

// Raises the per-line worths of a window's empty cells, values[0..4] being
// the window's cells from position pos on; own stones are 1.
void setScoreCells(int score[], int pos, const int values[5], const PatternCount &pattern1,
                   const PatternCount &pattern2, int bothEmpty);

// The same, with the window's cells given by their coordinates on `board`.
void setScore(int score[kMaxSide], int pos, const Coord fivePoint[5], const Board &board,
              const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty);

// Fills score[x][y] with the point score of every cell: attack worth for the
// stones valued 1 plus defence worth against those valued -1.
void scorePoints(const Board &board, int (&score)[kMaxSide][kMaxSide]);

// Scores every cell and writes the expectedNum best to point[], best first,
// in the selection's tie order; occupied cells are not passed over. `side`
// has no effect. Returns min(expectedNum, size * size); expectedNum is at
// most kMaxPickCells.
int searchBestPoints(const Board &board, int side, Coord point[], int expectedNum);

// Sifts heap[p] down a max-heap of length l (children 2p+1, 2p+2), taking
// the right child on a tie and swapping with a child that equals the parent:
// getTopN's step, both to build its heap and after each extraction.
void buildMaxHeap(Point heap[], int l, int p);

// Writes the expectedN highest-scoring in-play cells to bestPoints[], best
// first, with the heap's own tie order. Returns min(expectedN, size * size).
int getTopN(const int (&score)[kMaxSide][kMaxSide], Point bestPoints[], int expectedN);

// The moves a search node tries: the forced ones if any (count 1, 2 or 3),
// otherwise the best expectedNum empty cells scored for `side`; fewer only
// when fewer cells are empty. bestPoints must hold max(3, expectedNum).
int pickPoint(const Board &board, int side, int expectedNum, Coord bestPoints[]);

// The first expectedNum empty cells of the selection's order over `score`
// (getTopN's order, stones passed over); fewer only when fewer are empty.
// `stones` is the number of stones on the board's in-play area.
int selectEmptyCells(const int (&score)[kMaxSide][kMaxSide], const Board &board, int stones, int expectedNum,
                     Coord bestPoints[]);

// The scored (unforced) part of pickPoint: the best expectedNum empty cells
// for the side whose stones are 1 on `board`.
int pickScoredPoints(const Board &board, int expectedNum, Coord bestPoints[]);

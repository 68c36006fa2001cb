// The search the move commands use: the same root move and score as
// minMaxSearch, found with alpha-beta bounds, a transposition table and line
// patterns kept up to date move by move instead of rescanning the board.
#pragma once

#include "common.h"

struct SearchStats {
    long long nodes;  // positions visited, the root included
};

// Returns what minMaxSearch(board, x, y, depth, depth, width, 0, 0) returns
// and writes the same cell to *x, *y (nothing when the board has no empty
// cell). depth must be even (side 1 to move), width 1 to kMaxWidth. `board`
// is not changed. stats may be null.
int fastSearch(const Board &board, int *x, int *y, int depth, int width, SearchStats *stats);

// Touches the search's tables once, so that the first search of a process
// does not pay for bringing their memory in. Optional; call it at start-up.
void warmUpSearch();

// For tests: sets up `board`, plays moveNum moves (sides alternating from
// side 1, each on an empty cell), then takes them back, and after every
// step compares the incrementally kept facts, scores, candidates and hash
// with the board-wide functions computed from scratch. Returns the number
// of differences found, 0 when everything agrees.
int auditIncrementalState(const Board &board, const Coord moves[], int moveNum, int width);

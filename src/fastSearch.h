// The search the move commands use: the same root move and score as
// minMaxSearch, found with alpha-beta bounds, a transposition table and line
// patterns kept up to date move by move instead of rescanning the board.
#pragma once

#include "common.h"
#include "pickPoint.h"
#include "search.h"

struct SearchStats {
    long long nodes;  // positions visited, the root included
};

// Returns what minMaxSearch(board, x, y, depth, depth, width, 0, 0) returns
// and writes the same cell to *x, *y (nothing when the board has no empty
// cell). depth must be even (side 1 to move), width 1 to kMaxWidth. `board`
// is not changed. stats may be null.
int fastSearch(const Board &board, int *x, int *y, int depth, int width, SearchStats *stats);

// A window wider than every score: alpha-beta inside (-kFullWindow,
// kFullWindow) returns the exact minimax value.
constexpr int kFullWindow = kWinScore + 1;

// A search session, for readers of the search such as the analysis: one
// position set up with one width, moves made and taken back on it, and
// values asked of the position reached, all sharing one transposition
// table generation. fastSearch runs its own session; a session begun here
// ends at the next searchBegin or fastSearch.
//
// searchBegin sets up `board` (not changed; side 1 to move at even depths)
// with candidates of `width` (1 to kMaxWidth).
void searchBegin(const Board &board, int width);
// Plays `side` (1 or -1) on the empty cell `move` of the session's position,
// and takes it back; takes back must mirror makes, last first.
void searchMakeMove(Coord move, int side);
void searchUnmakeMove(Coord move, int side);
// The minimax value of the session's position with `depth` plies left (the
// side to move is 1 when depth is even, -1 when odd), scored from side 1, as
// minMaxSearch would value it at that depth: fail-soft alpha-beta, exact
// when it lies strictly inside (alpha, beta), otherwise a bound on the far
// side of the window.
int searchValue(int depth, int alpha, int beta);
// pickPoint's candidates for `side` on the session's position, in its order.
int searchCandidates(int side, Coord cand[kMaxWidth]);
// Positions visited since searchBegin, the session's root included.
long long searchNodeCount();

// Touches the search's tables once, so that the first search of a process
// does not pay for bringing their memory in. Optional; call it at start-up.
void warmUpSearch();

// For tests: sets up `board`, plays moveNum moves (sides alternating from
// side 1, each on an empty cell), then takes them back, and after every
// step compares the incrementally kept facts, scores, candidates and hash
// with the board-wide functions computed from scratch. Returns the number
// of differences found, 0 when everything agrees.
int auditIncrementalState(const Board &board, const Coord moves[], int moveNum, int width);

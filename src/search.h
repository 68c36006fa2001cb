// Game-tree search: fixed-depth minimax over the candidate moves.
#pragma once

#include "common.h"

// Score of a position decided by a forced move, from side 1's point of view.
constexpr int kWinScore = 100000000;

// Searches settings of the two move commands.
constexpr int kTurnDepth = 6;
constexpr int kTurnWidth = 8;
constexpr int kBoardDepth = 8;
constexpr int kBoardWidth = 10;

// Nodes visited by minMaxSearch since the program started; for measuring.
extern long long gMinMaxNodes;

// Minimax to `depth` plies over the candidates of pickPoint, scored from
// side 1 (the stones valued 1), which moves when depth is even. Returns the
// position's value; the node whose depth equals maxDepth writes its chosen
// cell, the first best in candidate order, to *x, *y. A node with
// allowPruning set stops once its best so far can no longer beat
// parentScore for its parent. `board` is never changed. A position with no
// empty cell left is a draw, 0, and writes no move.
int minMaxSearch(const Board &board, int *x, int *y, int depth, int maxDepth, int width,
                 int parentScore, int allowPruning);

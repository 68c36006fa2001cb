// Game-tree search: fixed-depth minimax over the candidate moves.
#pragma once

#include "common.h"
#include "settings.h"

// What chose a search node's moves, in the order the search asks. The
// first three rules decide the node outright; an opposing open three only
// narrows its moves to the blocking cells (pickPoint).
enum ForcedReason {
    kNotForced = 0,    // point scoring chose the candidates
    kCompleteFive,     // the side to move completes five: won at once
    kBlockFive,        // the other side has a five point: lost unless blocked
    kExtendThree,      // an own open three becomes an open four: won
    kBlockThree,       // the other side's open three must be blocked
};

// The forced-move ladder on a plain board, for `side` (1 or -1) to move:
// the rule that decides the node outright (kCompleteFive, kBlockFive or
// kExtendThree, asked in that order), with the one cell it names in *cell
// and the node's value from side 1 in *value. kNotForced, with nothing
// written, when no rule decides the node. The kept position of the fast
// search answers the same questions incrementally (forcedValue).
ForcedReason decidingRule(const Board &board, int side, Coord *cell, int *value);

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

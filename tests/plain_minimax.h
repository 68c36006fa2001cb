// The tests' plain minimax: the reference search's steps with every
// candidate tried at every node and nothing cut, the yardstick for the
// searches that skip work.
#pragma once

#include "common.h"

// The value of `board` searched `depth` plies deep with candidates of
// `width`, from side 1, which moves when depth is even: a forced rule's
// value where one decides a node, the evaluation at depth 0, the first best
// candidate's value otherwise, 0 for a full board. When move is not null the
// root's move goes there (the forced rule's cell or the first best
// candidate); a full board writes none.
int plainMinimax(const Board &board, int depth, int width, Coord *move);

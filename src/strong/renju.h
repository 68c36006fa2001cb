// Renju's forbidden moves for black: an overline, two fours, or two threes
// that can each still become a straight four by a legal move. Works on a
// padded stone array as the strong position keeps it.
#pragma once

#include "strong/position.h"

// Whether black (stone code `black`, 1 or 2) may not play on empty `cell`
// of `stone` (kPadCells cells, walls around). The array is changed while
// the move is tried and restored before the return. A move that makes an
// exact five is never forbidden.
bool renjuForbidden(uint8_t *stone, int cell, int black);

// The same with every three taken as real: it reads only the four lines
// through `cell`, 5 cells each way, so a position kept move by move can
// recheck it whenever those lines change.
bool renjuForbiddenNear(uint8_t *stone, int cell, int black);

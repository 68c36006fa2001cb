// Ostrel Strong's best few moves in a position: its think run again and
// again, each time with the moves it has already given left out of the
// root, so that each line is the best the engine finds besides the ones
// before it. For analysis boards; the move commands never ask for it.
#pragma once

#include "strong/strong.h"

constexpr int kStrongMaxLines = 5;

// Up to `wanted` (at most kStrongMaxLines) lines for side 1 on `board`
// (as strongThink reads it), each think within `limits`, into `lines`;
// returns how many. The first is strongThink's own answer. A later one is
// kept only when it was searched or proved, on a cell no line before it
// holds: a position with one move that does not lose at once (a five to
// block) has that one line.
int strongLines(const Board &board, const StrongLimits &limits, int wanted, StrongResult *lines);
int strongLinesIn(SearchContext *ctx, const Board &board, const StrongLimits &limits, int wanted,
                  StrongResult *lines);

// The board's lines as numbered slots, for code that keeps something per
// line: each line's first cell, step and length, and for each cell the line
// through it in every direction and its position along it. Built from the
// line start table for the current size.
#pragma once

#include "common.h"

constexpr int kLineSlots = kDirections * kMaxLines;  // line index: d * kMaxLines + k

struct LineGeometry {
    int n;          // cells on the line; 0 for an unused slot
    int x0, y0;     // first cell
    int dx, dy;     // step
};

extern LineGeometry gLineGeometry[kLineSlots];        // [line]
extern int gLineOf[kDirections][kMaxSide][kMaxSide];  // [d][x][y]: the line through the in-play cell
extern int gPosOf[kDirections][kMaxSide][kMaxSide];   // [d][x][y]: the cell's position on it

// Fills the tables above for the current size and start table (after init).
void buildLineSlots();

// Cell j of `line`.
inline Coord lineCell(int line, int j)
{
    const LineGeometry &g = gLineGeometry[line];
    return Coord{g.x0 + j * g.dx, g.y0 + j * g.dy};
}

// The board's lines as numbered slots.
#include "lineSlots.h"

// Turns the start table into line geometry, then walks each line to give its cells their line
// index and position.
LineGeometry gLineGeometry[kLineSlots];
int gLineOf[kDirections][kMaxSide][kMaxSide];
int gPosOf[kDirections][kMaxSide][kMaxSide];

void buildLineSlots()
{
    // Clears slots a previous, larger size filled, since the loops below write only the first
    // startNum[d] of each direction.
    for (LineGeometry &g : gLineGeometry)
        g = LineGeometry{0, 0, 0, 0, 0};
    for (int d = 0; d < kDirections; d++) {
        for (int k = 0; k < startNum[d]; k++) {
            LineGeometry &g = gLineGeometry[d * kMaxLines + k];
            g = LineGeometry{lineLength(d, start[d][k].x, start[d][k].y), start[d][k].x, start[d][k].y,
                             directX[d], directY[d]};
            for (int j = 0; j < g.n; j++) {
                gLineOf[d][g.x0 + j * g.dx][g.y0 + j * g.dy] = d * kMaxLines + k;
                gPosOf[d][g.x0 + j * g.dx][g.y0 + j * g.dy] = j;
            }
        }
    }
}

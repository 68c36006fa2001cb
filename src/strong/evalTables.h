// Made by: ostrel-tune --iterations 0 --out src/strong/evalTables.h
// Generated: the tuner writes this file; edit the hand-set values in
// evalParams.h or run the command above instead.
#pragma once

#include <cstdint>

#include "strong/shapes.h"

// [eval table][shape]: the worth of a cell whose stone would make the shape
// along one line.
constexpr int16_t kEvalShapeWorth[6][kShapes] = {
    {0, 2, 6, 8, 24, 30, 120, 400}, // freestyle
    {0, 2, 6, 8, 24, 30, 120, 400}, // standard
    {0, 2, 6, 8, 24, 30, 120, 400}, // renju black
    {0, 2, 6, 8, 24, 30, 120, 400}, // renju white
    {0, 2, 6, 8, 24, 30, 120, 400}, // caro
    {0, 2, 6, 8, 24, 30, 120, 400}, // caro exact
};

// [eval table][threat]: what the cell's combination is worth beyond its
// lines' sum.
constexpr int16_t kEvalThreatBonus[6][kThreats] = {
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // freestyle
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // standard
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // renju black
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // renju white
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // caro
    {0, 0, 0, 120, 0, 300, 300, 0, 0}, // caro exact
};

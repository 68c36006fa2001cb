// The fixed positions both benches search (ostrel-bench and
// ostrel-analysis-bench), each with the move command whose settings it is
// searched with, and the reading of their stone lists.
#pragma once

#include "common.h"

enum BenchSettings { kTurnSettings, kBoardSettings };

struct BenchPosition {
    const char *name;
    int side;               // board side, 5 to kMaxSide
    BenchSettings settings; // which move command's depth and width to search with
    int literalByDefault;   // the literal search is cheap enough (< ~3 s) to run every time
    const char *stones;     // "x,y,v ...": v 1 for the side to move, -1 for the other
};

constexpr int kBenchPositionNum = 21;
extern const BenchPosition kBenchPositions[kBenchPositionNum];

// The depth and width of the position's move command.
void benchSearchSettings(const BenchPosition &pos, int *depth, int *width);

// Fills `board` (every cell; the rest stays empty) with the position's
// stones. False when the side is out of range or the list is malformed,
// names a cell off the board or names one twice: a bug in the table.
bool readBenchStones(const BenchPosition &pos, Board &board);

// Reads the N of --repeat, the number of times each position is searched:
// 1 to 1000000. False for anything else.
bool parseRepeat(const char *text, int *n);

// The fixed positions both benches search (ostrel-bench and
// ostrel-analysis-bench), each with the move command whose settings it is
// searched with, and the reading of their stone lists. Header only, so that
// every build of a bench (the browser's too) takes it by the include alone.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "common.h"
#include "settings.h"

enum BenchSettings { kTurnSettings, kBoardSettings };

struct BenchPosition {
    const char *name;
    int side;               // board side, 5 to kMaxSide
    BenchSettings settings; // which move command's depth and width to search with
    int literalByDefault;   // the literal search is cheap enough (< ~3 s) to run every time
    const char *stones;     // "x,y,v ...": v 1 for the side to move, -1 for the other
};

// Fixed for good: the signature covers every entry in this order, so adding,
// removing or reordering positions means a new expected signature. The
// midgames were taken from the engine playing itself with TURN settings from
// a few openings (flipping colours after every move so that the side to move
// is always 1); they were pasted here so that the bench never depends on the
// engine's own play. literalByDefault is set where the literal search took
// under about 3 s on a 2-core Linux box; the slow ones are noted.
inline const BenchPosition kBenchPositions[] = {
    // The BOARD reply to an empty board is the slowest search the engine is
    // ever asked for: 20 s or more literal.
    {"empty-20", 20, kBoardSettings, 0, ""},
    {"centre1-turn", 20, kTurnSettings, 1, "10,10,-1"},
    {"centre1-board", 20, kBoardSettings, 0, "10,10,-1"},  // 4-6 s literal
    {"centre2-turn", 20, kTurnSettings, 1, "10,10,1 10,11,-1"},
    {"centre3-turn", 20, kTurnSettings, 1, "10,10,-1 10,11,1 11,10,-1"},
    {"centre3-board", 20, kBoardSettings, 1, "10,10,-1 10,11,1 11,10,-1"},
    {"corner1-turn", 20, kTurnSettings, 1, "0,0,-1"},
    // As slow as the empty board (20 s or more literal): one stone in a corner
    // hardly narrows the candidates.
    {"corner1-board", 20, kBoardSettings, 0, "0,0,-1"},
    {"corner2-turn", 20, kTurnSettings, 1, "0,0,1 1,1,-1"},
    {"corner3-turn", 20, kTurnSettings, 1, "19,19,-1 18,18,1 19,18,-1"},
    {"open15-turn", 15, kTurnSettings, 1, "7,7,-1"},
    {"open15-board", 15, kBoardSettings, 0, "7,7,-1"},  // 4-8 s literal
    // Midgames. The engine's depth-6 search sees a forced result in most
    // of them, so their scores are mostly +-kWinScore; what they exercise is
    // the forced-move handling and the search over crowded boards.
    {"mid12-turn", 20, kTurnSettings, 1,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 "
     "14,12,-1 15,13,1"},
    {"mid12-board", 20, kBoardSettings, 1,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 "
     "14,12,-1 15,13,1"},
    {"mid18-board", 20, kBoardSettings, 1,
     "10,8,-1 10,9,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 "
     "13,9,1 13,10,-1 13,11,1 13,12,1 14,8,-1 14,12,-1 15,7,1 15,13,1"},
    {"mid25-turn", 20, kTurnSettings, 1,
     "8,7,-1 9,8,1 10,6,-1 10,7,1 10,8,1 10,9,1 10,10,1 10,11,-1 10,12,1 11,9,-1 11,10,1 "
     "11,11,-1 11,12,1 12,10,-1 12,11,1 12,13,-1 13,9,-1 13,10,1 13,11,-1 13,12,-1 14,8,1 "
     "14,9,-1 14,12,1 15,7,-1 15,13,-1"},
    {"mid10-turn", 20, kTurnSettings, 1,
     "9,10,-1 9,13,-1 10,9,-1 10,10,1 10,11,-1 11,10,1 11,11,-1 11,12,1 12,11,1 13,12,1"},
    // The other side has four in a row with one end open: the search answers
    // at the root without looking further.
    {"mid13-five", 20, kTurnSettings, 1,
     "9,10,1 9,13,1 10,9,1 10,10,-1 10,11,1 11,10,-1 11,11,1 11,12,-1 12,10,-1 12,11,-1 "
     "13,10,-1 13,12,-1 14,9,1"},
    {"mid10-15-turn", 15, kTurnSettings, 1,
     "6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 8,5,-1 8,6,1 8,7,1 8,8,1 9,6,-1"},
    {"mid16-15-board", 15, kBoardSettings, 1,
     "5,9,-1 6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 7,9,1 8,5,-1 8,6,1 8,7,1 8,8,1 8,9,1 8,10,-1 "
     "9,6,-1 9,9,-1 10,9,1"},
    // Two fights far apart, from an opening with stones spread over the board.
    {"mid16-spread-turn", 20, kTurnSettings, 1,
     "3,3,-1 4,4,1 5,5,1 5,14,-1 6,6,1 7,7,-1 8,8,1 10,10,1 11,14,1 12,14,-1 13,14,-1 "
     "14,5,1 14,14,-1 14,16,-1 15,14,1 16,14,-1"},
};
constexpr int kBenchPositionNum = sizeof kBenchPositions / sizeof kBenchPositions[0];

// The depth and width of the position's move command.
inline void benchSearchSettings(const BenchPosition &pos, int *depth, int *width)
{
    *depth = pos.settings == kBoardSettings ? kBoardDepth : kTurnDepth;
    *width = pos.settings == kBoardSettings ? kBoardWidth : kTurnWidth;
}

// Fills `board` (every cell; the rest stays empty) with the position's
// stones. False when the side is out of range or the list is malformed,
// names a cell off the board or names one twice: a bug in the table.
inline bool readBenchStones(const BenchPosition &pos, Board &board)
{
    for (auto &column : board)
        for (int &cell : column)
            cell = 0;
    if (pos.side < 5 || pos.side > kMaxSide)
        return false;
    const char *p = pos.stones;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            return true;
        int x = 0, y = 0, v = 0, used = 0;
        if (sscanf(p, "%d,%d,%d%n", &x, &y, &v, &used) != 3 || x < 0 || y < 0 || x >= pos.side ||
            y >= pos.side || (v != 1 && v != -1) || board[x][y] != 0)
            return false;
        board[x][y] = v;
        p += used;
    }
}

// Reads the N of --repeat, the number of times each position is searched:
// 1 to 1000000. False for anything else.
inline bool parseRepeat(const char *text, int *n)
{
    char *end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || *end || value < 1 || value > 1000000)
        return false;
    *n = static_cast<int>(value);
    return true;
}

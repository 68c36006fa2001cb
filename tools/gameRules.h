// The board the tools keep beside the engines they run, and the rules they
// check on it: a move reply's text and five in a row.
#pragma once

#include <string>

constexpr int kToolMaxSide = 20;  // the largest board a manager offers

// Cells are indexed [x][y]: 0 empty, any other value one side's stone (the
// tools use 1 and 2 for black and white, or 1 and -1 for the side to move
// and the other side). Only the size-by-size corner is in play.
struct ToolBoard {
    int size = 15;
    int cell[kToolMaxSide][kToolMaxSide] = {};
};

// A move reply as managers read one: decimal digits, one comma, decimal
// digits, nothing else. Values are capped at 100000 rather than overflowing,
// so a huge number reads as off the board.
bool parseMoveText(const std::string &text, int &x, int &y);

// True when the stone at x,y is one of five or more of its own in a row
// (horizontal, vertical or either diagonal).
bool makesFive(const ToolBoard &board, int x, int y);

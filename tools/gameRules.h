// The board the tools keep beside the engines they run, and the rules they
// check on it: a move reply's text, five in a row and the tournament
// rules' wins and renju's forbidden moves.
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

// The rules a tournament's `INFO rule` bits choose: 1 exact five, 4 renju,
// 8 caro; other bits (2, a continuous game) choose nothing. Renju wins over
// the rest; caro with exact five (8 and 1) is a rule of its own.
enum GameRule { kGameFreestyle, kGameStandard, kGameRenju, kGameCaro, kGameCaroExact };

// The rule of `INFO rule bits`; a negative value (none sent) is freestyle.
GameRule gameRuleOf(int bits);

// True when the stone at x,y wins for its side under `rule`, black's stones
// having the value `black`: freestyle five or more; standard exactly five;
// renju exactly five for black, five or more for white; caro six or more,
// or exactly five not blocked at both ends by the other side (the edge
// blocks nothing); caro with exact five only that five.
bool winsUnderRule(const ToolBoard &board, int x, int y, GameRule rule, int black);

// True when black (stones of value `black`, white's any other non-zero
// value) may not play on empty x,y under renju: no exact five, and an
// overline, two fours, or two threes that can each become a straight four
// by a move that is itself allowed. The board is restored before return.
bool renjuForbiddenMove(ToolBoard &board, int x, int y, int black);

// The numbers more than one part of the engine relies on: the scale of its
// scores and the depth and width of the two move commands' searches. Every
// score is seen from the side whose stones are 1.
#pragma once

#include "common.h"

// A position decided by a forced rule: won, or lost as -kWinScore.
constexpr int kWinScore = 100000000;

// The most one window adds to the evaluation: kMaxWindowScore for a four
// or an open three, kMaxQuietWindowScore for any other window.
constexpr int kMaxWindowScore = 1000000;
constexpr int kMaxQuietWindowScore = 100000;

// Window scores the evaluation settles along a line of n cells. It holds a
// run's strongest score and settles it three windows on, so it settles at
// most one score per four windows.
constexpr int settledScoresOnLine(int n)
{
    return n < 5 ? 0 : (n - 4 + 3) / 4;
}

// The same over every line of a side by side board: the rows and the
// columns, and in each diagonal direction two lines of every length below
// the side and one of the side.
constexpr int settledScoresOnBoard(int side)
{
    int total = 2 * side * settledScoresOnLine(side);
    for (int n = 1; n < side; n++)
        total += 2 * 2 * settledScoresOnLine(n);
    return total + 2 * settledScoresOnLine(side);
}

// Bound on |evaluate| for any board up to kMaxSide by kMaxSide.
constexpr int kEvalBound = settledScoresOnBoard(kMaxSide) * kMaxWindowScore;
static_assert(kEvalBound == 312000000, "312 settled window scores on a 20 by 20 board");

// Bound on |evaluate| at a leaf the search scores, one move below a node.
// There neither side has a five point and the side to move has no open
// three; the other side had none before its move either, or its node would
// have been decided, so its open threes all lie on the four lines through
// that move. Every other window scores at most kMaxQuietWindowScore.
constexpr int kLeafEvalBound = kDirections * settledScoresOnLine(kMaxSide) * kMaxWindowScore +
                               settledScoresOnBoard(kMaxSide) * kMaxQuietWindowScore;

// A whole board can out-score a win (kEvalBound is above kWinScore), but no
// leaf can: in a search, +-kWinScore is always a forced result, and no
// value below the root lies beyond it.
static_assert(kLeafEvalBound < kWinScore, "a leaf's evaluation never passes for a won or lost position");

// The searches of the two move commands: TURN, the reply to one move of a
// game followed move by move, and BOARD, the reply to a whole position.
constexpr int kTurnDepth = 6;
constexpr int kTurnWidth = 8;
constexpr int kBoardDepth = 8;
constexpr int kBoardWidth = 10;

// The reference minimax search. It defines the engine's moves; faster
// searches must return the same move and score.
#include "search.h"

#include "evaluate.h"
#include "pickPoint.h"

long long gMinMaxNodes = 0;

static void recordMove(int depth, int maxDepth, Coord cell, int *x, int *y)
{
    if (depth == maxDepth) {
        *x = cell.x;
        *y = cell.y;
    }
}

ForcedReason decidingRule(const Board &board, int side, Coord *cell, int *value)
{
    // The side to move completes five: won.
    if (searchToFivePoint(board, side, cell)) {
        *value = side * kWinScore;
        return kCompleteFive;
    }
    // The other side has a five the side to move cannot complete first:
    // lost, and its five point is the only move worth showing.
    if (searchToFivePoint(board, getOp(side), cell)) {
        *value = -side * kWinScore;
        return kBlockFive;
    }
    // An own open three becomes an open four, which has two five points
    // the other side cannot both block: won.
    Coord cells[3];
    if (searchToFourPoint(board, side, cells)) {
        *cell = cells[0];
        *value = side * kWinScore;
        return kExtendThree;
    }
    return kNotForced;
}

int minMaxSearch(const Board &board, int *x, int *y, int depth, int maxDepth, int width,
                 int parentScore, int allowPruning)
{
    gMinMaxNodes++;
    // Step 1. The side to move follows from the parity of the depth.
    const int side = depth % 2 == 0 ? 1 : -1;
    Coord candidate[kMaxWidth];

    // Steps 2 to 4. The forced-move ladder: an own five point, the other
    // side's five point, an own open three.
    int value = 0;
    if (decidingRule(board, side, &candidate[0], &value) != kNotForced) {
        recordMove(depth, maxDepth, candidate[0], x, y);
        return value;
    }
    // Step 5. Leaf.
    if (depth == 0)
        return evaluate(board);

    // Step 6. Candidates; none only when the board is full, a draw.
    const int num = pickPoint(board, side, min(width, kMaxWidth), candidate);
    if (num == 0)
        return 0;

    // Step 7. Try each candidate on a fresh copy of the position.
    int minMaxScore = 0;
    for (int i = 0; i < num; i++) {
        Board newBoard;
        copyBoard(board, newBoard);
        newBoard[candidate[i].x][candidate[i].y] = side;
        const int score = minMaxSearch(newBoard, x, y, depth - 1, maxDepth, width, minMaxScore, i > 0);
        if (i == 0) {
            minMaxScore = score;
            recordMove(depth, maxDepth, candidate[0], x, y);
            continue;
        }
        // The parent keeps only a strictly better value than its bound, so
        // once this node's best reaches the bound the rest cannot matter.
        if (allowPruning &&
            ((side == 1 && minMaxScore >= parentScore) || (side == -1 && minMaxScore <= parentScore)))
            return minMaxScore;
        // Strict, so the earliest of equally good candidates stays the best.
        if ((side == 1 && score > minMaxScore) || (side == -1 && score < minMaxScore)) {
            minMaxScore = score;
            recordMove(depth, maxDepth, candidate[i], x, y);
        }
    }
    return minMaxScore;
}

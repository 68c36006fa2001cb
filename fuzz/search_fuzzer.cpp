// Fuzz target: the fast search against the reference minimax on positions
// built from the input's bytes. They must agree on every position.
//
// Input layout:
//   byte 0  board size, 5 + b % 16
//   byte 1  depth, 1 + b % 6
//   byte 2  width, 1 + b % 20
//   byte 3  b % 4 == 0: the settings of TURN (b & 4 clear: kTurnDepth,
//           kTurnWidth) or of BOARD (kBoardDepth, kBoardWidth) instead of
//           bytes 1 and 2
//   then    pairs (cell, stone): cell b % (size * size) in row order, stone
//           bit 0 the side (1 own, else the opponent's), bit 1 set empties
//           the cell again
//
// Even depths compare fastSearch's move and score with minMaxSearch's; the
// fast search plays only even depths (the side whose stones are 1 to move),
// so odd depths compare the value of a search session, searchValue with the
// full window, with the reference's score; no move is compared there.
//
// The reference search tries every candidate at every node and scores the
// whole board at each, so each input's work is capped: a bound on the
// leaves (the product over the plies of the candidates a node can have)
// times the board's cells stays under kCostBudget. Generic inputs lower the
// depth, then the width, until it fits, which leaves big boards shallow and
// narrow and small boards deep; the command settings keep their depth and
// width and fill empty cells (row order, sides alternating) until the board
// is nearly full enough.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "fastSearch.h"
#include "search.h"
#include "settings.h"

namespace {

constexpr double kCostBudget = 20000;

double cost(int empty, int depth, int width)
{
    double leaves = 1;
    for (int ply = 0; ply < depth && empty - ply > 0; ply++)
        leaves *= empty - ply < width ? empty - ply : width;
    return leaves * size * size;
}

// Fills empty cells in row order, sides alternating, until the search's
// tree fits the budget.
void fillUntilCheap(Board &b, int depth, int width)
{
    int side = 1;
    for (int x = 0; x < size; x++) {
        for (int y = 0; y < size; y++) {
            if (cost(countEmpty(b), depth, width) <= kCostBudget)
                return;
            if (b[x][y] == 0) {
                b[x][y] = side;
                side = -side;
            }
        }
    }
}

[[noreturn]] void mismatch(const Board &b, int depth, int width, const char *what, int ref, int fast)
{
    fprintf(stderr, "fast search differs from the reference: %s (reference %d, fast %d)\n", what, ref, fast);
    fprintf(stderr, "size %d depth %d width %d\n", size, depth, width);
    for (int y = size - 1; y >= 0; y--) {
        for (int x = 0; x < size; x++)
            fputc(b[x][y] == 1 ? 'X' : b[x][y] == -1 ? 'O' : '.', stderr);
        fputc('\n', stderr);
    }
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n)
{
    if (n < 4)
        return 0;
    size = 5 + data[0] % 16;
    init();
    int depth = 1 + data[1] % 6;
    int width = 1 + data[2] % 20;
    const bool settings = data[3] % 4 == 0;
    if (settings) {
        depth = data[3] & 4 ? kBoardDepth : kTurnDepth;
        width = data[3] & 4 ? kBoardWidth : kTurnWidth;
    }

    Board board;
    memset(board, 0, sizeof board);
    for (size_t i = 4; i + 1 < n; i += 2) {
        const int cell = data[i] % (size * size);
        const int x = cell / size, y = cell % size;
        board[x][y] = data[i + 1] & 2 ? 0 : data[i + 1] & 1 ? 1 : -1;
    }

    if (settings) {
        fillUntilCheap(board, depth, width);
    } else {
        const int empty = countEmpty(board);
        while (depth > 1 && cost(empty, depth, width) > kCostBudget)
            depth--;
        while (width > 1 && cost(empty, depth, width) > kCostBudget)
            width--;
    }

    Board copy;
    memcpy(copy, board, sizeof copy);
    int rx = -1, ry = -1;
    const int reference = minMaxSearch(board, &rx, &ry, depth, depth, width, 0, 0);
    if (depth % 2 == 0) {
        int fx = -1, fy = -1;
        const int fast = fastSearch(copy, &fx, &fy, depth, width, nullptr);
        if (fast != reference)
            mismatch(board, depth, width, "score", reference, fast);
        if (fx != rx)
            mismatch(board, depth, width, "move x", rx, fx);
        if (fy != ry)
            mismatch(board, depth, width, "move y", ry, fy);
    } else {
        searchBegin(copy, width);
        const int fast = searchValue(depth, -kFullWindow, kFullWindow);
        if (fast != reference)
            mismatch(board, depth, width, "score at an odd depth", reference, fast);
    }
    if (memcmp(copy, board, sizeof copy) != 0)
        mismatch(board, depth, width, "the board was changed", 0, 1);
    return 0;
}

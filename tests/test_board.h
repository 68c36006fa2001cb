// Small helpers for building positions in tests.
#pragma once

#include <initializer_list>

#include "common.h"

struct Stone {
    int x, y, value;
};

// Sets the board side and rebuilds the line geometry, as START does.
inline void useSize(int n)
{
    size = n;
    init();
}

// An empty 20 by 20 array (every cell, not only the in-play ones) with the
// given stones on it.
inline void makeBoard(Board &board, std::initializer_list<Stone> stones)
{
    for (auto &column : board)
        for (int &cell : column)
            cell = 0;
    for (const Stone &s : stones)
        board[s.x][s.y] = s.value;
}

// Fills the in-play area from a deterministic pseudo-random sequence: about
// `stonePercent` per cent of the cells get a stone of either side.
inline void randomBoard(Board &board, unsigned seed, int stonePercent)
{
    makeBoard(board, {});
    unsigned s = seed * 2654435761u + 12345u;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++) {
            s = s * 1103515245u + 12345u;
            const unsigned r = (s >> 16) % 100;
            if (static_cast<int>(r) < stonePercent)
                board[x][y] = (s >> 8) & 1 ? 1 : -1;
        }
}

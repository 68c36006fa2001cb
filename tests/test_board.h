// Small helpers for building positions in tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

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
inline void makeBoard(Board &board, const std::vector<Stone> &stones)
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

// A full board whose every window holds both colours, with about `empties`
// cells emptied: no five point and no open three can arise, so nothing is
// forced and few empty cells score above 0.
inline void mixedBoard(Board &board, unsigned seed, int empties)
{
    makeBoard(board, {});
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            board[x][y] = (x + 2 * y) % 4 < 2 ? 1 : -1;
    unsigned s = seed;
    for (int i = 0; i < empties; i++) {
        s = s * 1103515245u + 12345u;
        board[(s >> 8) % size][(s >> 20) % size] = 0;
    }
}

// Tests that change the board size start from, and go back to, the 20 by 20
// board with its line geometry.
class SizedBoardTest : public ::testing::Test {
protected:
    void SetUp() override { useSize(20); }
    void TearDown() override { useSize(20); }
};

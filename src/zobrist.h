// Zobrist hashing of positions: one fixed key per cell and side, drawn from
// a fixed pseudo-random sequence (splitmix64), so that hashes are the same
// on every run and in every build.
#pragma once

#include <cstdint>

#include "common.h"
#include "lineCache.h"

struct ZobristTable {
    uint64_t key[kMaxSide][kMaxSide][2];  // [x][y][side index]
};

constexpr ZobristTable makeZobristTable()
{
    ZobristTable t{};
    uint64_t s = 0x9e3779b97f4a7c15ULL;
    for (auto &column : t.key)
        for (auto &cell : column)
            for (uint64_t &key : cell) {
                s += 0x9e3779b97f4a7c15ULL;
                uint64_t z = s;
                z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
                z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
                key = z ^ (z >> 31);
            }
    return t;
}
inline constexpr ZobristTable kZobrist = makeZobristTable();

// The key of a stone of `side` (1 or -1) on cell c.
inline uint64_t stoneKey(Coord c, int side)
{
    return kZobrist.key[c.x][c.y][sideIndex(side)];
}

// The hash of the stones on board's in-play area: the keys of its stones
// combined by exclusive or, so a play or take-back changes it by one key.
inline uint64_t boardHash(const Board &board)
{
    uint64_t hash = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (board[x][y] != 0)
                hash ^= stoneKey(Coord{x, y}, board[x][y]);
    return hash;
}

// The line cache: what a search asks of one line of the board, looked up by
// the line's content. It owns the line keys (a line's cells as one number)
// and, per key, the line's facts (its first five point and open three per
// side, its share of the evaluation) and its point worths, worked out once
// per content from tables over the five-cell windows. It knows no position:
// any search that keeps its lines' keys can ask it.
#pragma once

#include <cstdint>

#include "common.h"

// The index of a side in per-side tables: [0] side 1, [1] side -1. The one
// mapping of cell values to slots is patternSlot's; sides skip its empty
// slot.
inline int sideIndex(int side)
{
    return patternSlot(side) - 1;
}

// ---------------------------------------------------------------------------
// Line keys. A key holds a line's cells as a base-3 number (cell values in
// patternSlot's digits, the first cell highest) with the line's length
// above the digits, from bit kKeyLengthShift on: two lines share a key only
// when they hold the same cells. No key is 0, since every line has a cell.
constexpr int kKeyLengthShift = 40;
constexpr uint64_t kKeyDigitsMask = (1ULL << kKeyLengthShift) - 1;

struct Pow3Table {
    uint64_t value[kMaxSide];  // [i] 3^i
};
constexpr Pow3Table makePow3Table()
{
    Pow3Table t{};
    t.value[0] = 1;
    for (int i = 1; i < kMaxSide; i++)
        t.value[i] = t.value[i - 1] * 3;
    return t;
}
inline constexpr Pow3Table kPow3 = makePow3Table();
static_assert(kPow3.value[kMaxSide - 1] * 3 <= kKeyDigitsMask, "a line's digits stay below its length");

// The number of cells of the line whose key is `key`.
inline int keyLength(uint64_t key)
{
    return static_cast<int>(key >> kKeyLengthShift);
}

// The key of the line of n cells (1 to kMaxSide) holding cells[0..n-1].
uint64_t keyOfCells(const int cells[], int n);

// The cells of the line `key` back into cells[]; returns its length.
int cellsOfKey(uint64_t key, int cells[kMaxSide]);

// What a stone of `side` at position `pos` of a line of n cells adds to the
// line's key when it is played, and takes off when it is taken back.
inline uint64_t stoneDigit(int n, int pos, int side)
{
    return static_cast<uint64_t>(patternSlot(side)) * kPow3.value[n - 1 - pos];
}

// ---------------------------------------------------------------------------
// What one line contributes to each question the search asks, from the same
// functions as the board-wide scans: fivePointInLine and fourPointInLine on
// the line's cells, getScore per window held along the line as evaluate
// holds it.
struct LineFacts {
    int8_t five[2];        // [side index] first five-point position, or -1
    int8_t fourCode[2];    // [side index] first open three: searchToFourPoint's result
    int8_t fourPos[2][3];  // ... and its cells as positions along the line
    int32_t eval;          // the line's share of evaluate
};

// One cached line: its key, facts and point worths. A line position's worth
// is the largest that setScoreCells gives it from any window of the line,
// as scorePoints takes it. The worths are stored as codes into gWorthValue,
// so that one result fills one 64-byte cache line and a lookup costs at
// most one miss.
constexpr uint8_t kNoWorths = 0xff;  // in worth[0][0]: the worths are not filled in yet
struct alignas(64) LineResult {
    uint64_t key;                // 0 for a slot never filled
    LineFacts facts;
    uint8_t worth[2][kMaxSide];  // [0] side 1's stones as own, [1] colours swapped
};
static_assert(sizeof(LineResult) == 64, "one cache line");

// The cache, indexed by a hash of the key; a later key takes the slot over.
constexpr int kLineCacheBits = 15;  // 32K results: 2 MB
extern LineResult gLineCache[1 << kLineCacheBits];
// The values a worth code stands for, in increasing order: the larger of two
// codes is the code of the larger worth.
extern int32_t gWorthValue[kNoWorths];  // [worth code]

// Builds the window tables the results are worked out from. Call it before
// the first lookup (setUpPosition does); later calls do nothing.
void initLineCache();

// The slot of the line content `key`.
inline LineResult &lineCacheSlot(uint64_t key)
{
    return gLineCache[(key * 0x9e3779b97f4a7c15ULL) >> (64 - kLineCacheBits)];
}

// Starts loading the slot of `key`, so that a lookup a little later does not
// wait for memory.
inline void prefetchLine(uint64_t key)
{
    __builtin_prefetch(&lineCacheSlot(key));
}

// Fill the slot e with the facts of `key`, and the worths of the slot e
// that holds the facts of `key`. Out of line, so that the lookups below,
// nearly all hits, stay small.
const LineFacts &fillFacts(LineResult &e, uint64_t key);
const LineResult &fillWorths(LineResult &e, uint64_t key);

// The facts of the line content `key`.
inline const LineFacts &lineFacts(uint64_t key)
{
    LineResult &e = lineCacheSlot(key);
    return e.key == key ? e.facts : fillFacts(e, key);
}

// The facts and point worths of the line content `key`, of five or more
// cells; worth[s][j] is valid for positions j below the line's length.
inline const LineResult &lineWorths(uint64_t key)
{
    lineFacts(key);
    LineResult &e = lineCacheSlot(key);
    if (e.worth[0][0] != kNoWorths)
        return e;
    return fillWorths(e, key);
}

// Compares what the cache holds for `key` with what a fresh fill gives;
// returns the number of differences, 0 when they agree.
int auditLineResult(uint64_t key);

// Writes the cache once, so that the first search of a process does not pay
// for bringing its memory in.
void warmUpLineCache();

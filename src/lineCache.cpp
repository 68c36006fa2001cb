// The line cache. Every number here comes from the same functions as the
// board-wide scans (fivePointInLine and fourPointInLine per line;
// setScoreCells and getScore per window, combined along a line as
// scorePoints and evaluate combine them); what is new is only when they
// run: once per line content, and per window content for the tables.
#include "lineCache.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "evaluate.h"
#include "pickPoint.h"

LineResult gLineCache[1 << kLineCacheBits];
int32_t gWorthValue[kNoWorths];

namespace {

int sWorthValueNum;  // codes in use in gWorthValue

// scorePoints walks a line's windows of five cells and raises each empty
// cell of a window to at least what setScoreCells gives it from the
// window's five cells and whether the cell before the window is an empty
// cell of the line. So a position's worth is the largest its windows give
// it, and the line's worths follow from this table of windows.
constexpr int kWindowContents = 243;  // five cells in base 3, patternSlot's digits, the first highest
// The five codes of a window sit in the low five bytes of a word, the
// window's first cell lowest, so that a line's codes take one window's
// maxima with a few word operations.
uint64_t sWindowWorth[2][kWindowContents];  // [cell before empty][content]
// Codes stay below this, so the byte-wise maximum needs no ninth bit.
constexpr int kMaxWorthCodes = 128;
static_assert(kMaxWorthCodes <= kNoWorths, "no code is taken for the mark of unfilled worths");
// evaluate, likewise, holds and sums what getScore gives each window from
// the same two things.
int32_t sWindowScore[2][kWindowContents];  // [cell before empty][content]
uint8_t sSwappedContent[kWindowContents];  // [content]: the same window with the colours swapped

// The cell value of each patternSlot digit, the inverse of patternSlot.
constexpr int kSlotValue[3] = {0, 1, -1};

// The windows of five cells of a line content, as the tables above take
// them: window w holds cells w..w+4.
struct LineWindows {
    int num;                        // windows: the line's length less 4, or 0
    uint8_t content[kMaxSide];      // [w] its cells in base 3, the first highest
    uint8_t beforeEmpty[kMaxSide];  // [w] 1 when cell w - 1 is an empty cell of the line
};

// The windows of the line content `key`, read straight from its digits:
// the last window's content is the key's lowest five digits, and each
// window to the left is one digit further up.
void windowsOfKey(uint64_t key, LineWindows &w)
{
    const int n = keyLength(key);
    uint32_t digits = static_cast<uint32_t>(key & kKeyDigitsMask);
    w.num = n >= 5 ? n - 4 : 0;
    for (int i = w.num - 1; i >= 0; i--) {
        w.content[i] = static_cast<uint8_t>(digits % kWindowContents);
        digits /= 3;
    }
    // Cell w - 1 is the first cell of window w - 1, its highest digit.
    for (int i = 0; i < w.num; i++)
        w.beforeEmpty[i] = i > 0 && w.content[i - 1] < kWindowContents / 3;
}

// The code of every worth setScoreCells can give, with `given` the worths
// of every window content's five cells.
void codeWorths(const int32_t (&given)[2][kWindowContents][5])
{
    sWorthValueNum = 0;
    gWorthValue[sWorthValueNum++] = 0;  // a cell no window raises
    for (const auto &byContent : given)
        for (const auto &worth : byContent)
            for (int32_t value : worth) {
                int k = 0;
                while (k < sWorthValueNum && gWorthValue[k] != value)
                    k++;
                if (k == sWorthValueNum) {
                    assert(sWorthValueNum < kNoWorths);
                    gWorthValue[sWorthValueNum++] = value;
                }
            }
    std::sort(gWorthValue, gWorthValue + sWorthValueNum);
    assert(gWorthValue[0] == 0);  // worths are never negative
    assert(sWorthValueNum <= kMaxWorthCodes);
    for (int beforeEmpty = 0; beforeEmpty < 2; beforeEmpty++)
        for (int content = 0; content < kWindowContents; content++) {
            uint64_t codes = 0;
            for (int i = 0; i < 5; i++) {
                const int32_t *at =
                    std::lower_bound(gWorthValue, gWorthValue + sWorthValueNum, given[beforeEmpty][content][i]);
                codes |= static_cast<uint64_t>(at - gWorthValue) << (8 * i);
            }
            sWindowWorth[beforeEmpty][content] = codes;
        }
}

// Fills the window tables: sWindowWorth and the worth values from
// setScoreCells, sWindowScore from getScore.
void initWindowTables()
{
    static int32_t given[2][kWindowContents][5];
    for (int beforeEmpty = 0; beforeEmpty < 2; beforeEmpty++)
        for (int content = 0; content < kWindowContents; content++) {
            int values[5];
            PatternCount pattern1{{0, 0, 0}}, pattern2{{0, 0, 0}};
            for (int i = 0, c = content; i < 5; i++, c /= 3)
                values[4 - i] = kSlotValue[c % 3];
            for (int i = 0; i < 5; i++) {
                addOne(pattern1, values[i]);
                if (i < 4)
                    addOne(pattern2, values[i]);
            }
            int swapped = 0;
            for (int i = 0; i < 5; i++)
                swapped = swapped * 3 + patternSlot(-values[i]);
            sSwappedContent[content] = static_cast<uint8_t>(swapped);
            int32_t *worth = given[beforeEmpty][content];
            for (int i = 0; i < 5; i++)
                worth[i] = 0;
            const int bothEmpty = beforeEmpty && values[4] == 0;
            setScoreCells(worth, 0, values, pattern1, pattern2, bothEmpty);
            sWindowScore[beforeEmpty][content] = getScore(pattern1, pattern2, bothEmpty);
        }
    codeWorths(given);
}

// The line's share of evaluate, for the line whose windows are w.
int lineEvaluation(const LineWindows &w)
{
    HeldScore held{0, 0, 0};
    for (int i = 0; i < w.num; i++)
        heldScoreWindow(held, sWindowScore[w.beforeEmpty[i]][w.content[i]]);
    return held.rowScore + held.lastScore;
}

// The byte-wise maximum of two words whose bytes are all below 0x80.
inline uint64_t byteMax(uint64_t a, uint64_t b)
{
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    // A byte of a | 0x80 less the same byte of b keeps its high bit exactly
    // when a >= b, and never borrows from the next byte.
    const uint64_t aAtLeast = (((a | kHigh) - b) & kHigh) >> 7;
    const uint64_t mask = aAtLeast * 0xff;
    return (a & mask) | (b & ~mask);
}

// The worths of the line of n cells whose windows are w, as worth codes in
// code[0..n-1]; with the colours swapped when `swapped`.
void lineWorthCodes(const LineWindows &w, int n, bool swapped, uint8_t code[])
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's low byte is its first");
    // Room for a whole word at the last window's first cell.
    uint8_t codes[kMaxSide + 8] = {};
    for (int i = 0; i < w.num; i++) {
        const int content = swapped ? sSwappedContent[w.content[i]] : w.content[i];
        uint64_t word;
        memcpy(&word, codes + i, sizeof word);
        word = byteMax(word, sWindowWorth[w.beforeEmpty[i]][content]);
        memcpy(codes + i, &word, sizeof word);
    }
    memcpy(code, codes, static_cast<size_t>(n));
}

}  // namespace

void initLineCache()
{
    static bool ready = false;
    if (!ready) {
        initWindowTables();
        ready = true;
    }
}

uint64_t keyOfCells(const int cells[], int n)
{
    uint64_t key = 0;
    for (int j = 0; j < n; j++)
        key = key * 3 + static_cast<uint64_t>(patternSlot(cells[j]));
    return key | static_cast<uint64_t>(n) << kKeyLengthShift;
}

int cellsOfKey(uint64_t key, int cells[kMaxSide])
{
    const int n = keyLength(key);
    // 3^20 - 1 fits in 32 bits, whose division by 3 is cheaper.
    static_assert(kMaxSide <= 20, "a line's digits fit in 32 bits");
    uint32_t digits = static_cast<uint32_t>(key & kKeyDigitsMask);
    for (int j = n - 1; j >= 0; j--) {
        cells[j] = kSlotValue[digits % 3];
        digits /= 3;
    }
    return n;
}

__attribute__((noinline)) const LineFacts &fillFacts(LineResult &e, uint64_t key)
{
    int cells[kMaxSide], pos[3];
    const int n = cellsOfKey(key, cells);
    int stones[2] = {0, 0};  // [side index]
    for (int j = 0; j < n; j++) {
        stones[0] += cells[j] == 1;
        stones[1] += cells[j] == -1;
    }
    LineFacts &f = e.facts;
    for (int s = 0; s < 2; s++) {
        const int side = s == 0 ? 1 : -1;
        // A five point needs four of the side's stones in a window, an open
        // three three: with fewer on the whole line the scans find nothing.
        f.five[s] = static_cast<int8_t>(stones[s] < 4 ? -1 : fivePointInLine(cells, n, side));
        f.fourCode[s] = static_cast<int8_t>(stones[s] < 3 ? 0 : fourPointInLine(cells, n, side, pos));
        for (int i = 0; i < 3; i++)
            f.fourPos[s][i] = static_cast<int8_t>(i < f.fourCode[s] ? pos[i] : 0);
    }
    LineWindows windows;
    windowsOfKey(key, windows);
    f.eval = lineEvaluation(windows);
    e.key = key;
    e.worth[0][0] = kNoWorths;
    return f;
}

__attribute__((noinline)) const LineResult &fillWorths(LineResult &e, uint64_t key)
{
    LineWindows windows;
    windowsOfKey(key, windows);
    const int n = keyLength(key);
    // Positions past the line's end are never read.
    lineWorthCodes(windows, n, false, e.worth[0]);
    lineWorthCodes(windows, n, true, e.worth[1]);
    return e;
}

int auditLineResult(uint64_t key)
{
    const LineResult &kept = lineWorths(key);
    LineResult fresh;
    fillFacts(fresh, key);
    fillWorths(fresh, key);
    const LineFacts &a = kept.facts, &b = fresh.facts;
    int differences = kept.key != fresh.key;
    differences += a.eval != b.eval;
    for (int s = 0; s < 2; s++) {
        differences += a.five[s] != b.five[s] || a.fourCode[s] != b.fourCode[s];
        for (int i = 0; i < 3; i++)
            differences += a.fourPos[s][i] != b.fourPos[s][i];
        for (int j = 0; j < keyLength(key); j++)
            differences += kept.worth[s][j] != fresh.worth[s][j];
    }
    return differences;
}

void warmUpLineCache()
{
    // Zero is the empty state of the cache; writing it faults its pages in
    // now rather than during the first search.
    memset(static_cast<void *>(gLineCache), 0, sizeof gLineCache);
}

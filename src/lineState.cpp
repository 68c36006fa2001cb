// The incrementally kept position of the search. Every number here comes
// from the same functions as the reference search (fivePointInLine and
// fourPointInLine per line; setScoreCells and getScore per window, combined
// along a line as scoreLine and evaluateLine combine them); what is new is
// only when they run: once per line content or window content, and only
// for the lines a move touches.
#include "lineState.h"

#include <algorithm>
#include <climits>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "evaluate.h"
#include "search.h"

SearchPosition gSearchPosition;

namespace {

constexpr int kLineSlots = kDirections * kMaxLines;  // line index: d * kMaxLines + k
constexpr int kBitWords = (kLineSlots + 63) / 64;
constexpr int kWorthSpan = 10;  // line positions whose worth one cell can change

struct LineGeometry {
    int n;          // cells on the line; 0 for an unused slot
    int x0, y0;     // first cell
    int dx, dy;     // step
};

// What one line contributes to each question the search asks.
struct LineFacts {
    int8_t five[2];        // [side index] first five-point position, or -1
    int8_t fourCode[2];    // [side index] first open three: searchToFourPoint's result
    int8_t fourPos[2][3];  // ... and its cells as positions along the line
    int32_t eval;          // the line's share of evaluate
};

// The cache of line results, indexed by a hash of the line key (the
// line's cells in base 3 with its length above them; see lineKey). A key
// of 0 marks a slot never filled: real keys carry a length of at least 1.
// One result fills one 64-byte cache line, so a lookup costs at most one
// miss: the worths are stored as codes into sWorthValue.
constexpr uint8_t kNoWorths = 0xff;  // in worth[0][0]: the worths are not filled in yet
struct LineResult {
    uint64_t key;
    LineFacts facts;
    uint8_t worth[2][kMaxSide];  // [0] side 1's stones as own, [1] colours swapped
};
static_assert(sizeof(LineResult) == 64, "one cache line");
constexpr int kLineCacheBits = 15;  // 32K results: 2 MB
alignas(64) LineResult sLineCache[1 << kLineCacheBits];

// The values a line position's worth can take, which a worth code indexes,
// in increasing order, so that the larger of two codes is the code of the
// larger worth.
int32_t sWorthValue[kNoWorths];
int sWorthValueNum;

// scoreLine walks a line's windows of five cells and raises each empty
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
[[maybe_unused]] constexpr int kMaxWorthCodes = 128;  // read only by an assert
// evaluateLine, likewise, holds and sums what getScore gives each window
// from the same two things.
int32_t sWindowScore[2][kWindowContents];  // [cell before empty][content]
uint8_t sSwappedContent[kWindowContents];  // [content]: the same window with the colours swapped

LineGeometry sGeometry[kLineSlots];
int sLineOf[kDirections][kMaxSide][kMaxSide];  // [d][x][y]: the line index through the cell
int sPosOf[kDirections][kMaxSide][kMaxSide];   // [d][x][y]: the cell's position on it
uint64_t sPow3[kMaxSide];                      // [i] 3^i
uint64_t sZobrist[kMaxSide][kMaxSide][2];      // [x][y][side index]

// The kept state of every line of the position.
uint64_t sLineKey[kLineSlots];
LineFacts sFacts[kLineSlots];
int32_t sWorth[kLineSlots][2][kMaxSide];  // [line][side index][position]
int sGrid[2][kMaxSide][kMaxSide];         // [side index][x][y]: point scores for that side to move
uint64_t sFiveLines[2][kBitWords];        // [side index]: lines holding a five point
uint64_t sFourLines[2][kBitWords];        // [side index]: lines holding an open three
int sFiveLineNum[2], sFourLineNum[2];     // [side index]: bits set in the above

// The cells of one grid of sGrid scoring at least `bound` (never below 1,
// so no occupied cell): a node ranks these instead of every cell, found by
// one scan of the grid when it selects (cheaper than keeping them listed
// through every play and take-back). On a sparse board a crowd of cells
// far from every stone scores alike; when the places reach into such a
// crowd, it is not listed but counted: the crowd's cells score bound - 1,
// and every cell outside the pool and the crowd scores less. A selection
// picks a new bound when the pool no longer reaches width + 1 cells or has
// grown past kMaxPool.
struct CellPool {
    int bound;   // kNoPool: not chosen yet, nothing reaches it
    bool crowd;  // the crowd below the bound is counted
};
constexpr int kNoPool = 0x7fffffff;
constexpr int kPoolSpare = 8;  // cells a rebuilt pool holds beyond the width + 1 ranked
constexpr int kMaxPool = 32;   // past this a pool usually costs more to rank than to rebuild
constexpr int kBothGrids = 3;  // a mask of side indexes' bits: both grids
CellPool sPool[2];  // [side index]

// What a move changed on one line, for its take-back, which copies the
// line's worths and the grid scores back instead of recomputing them.
struct LineUndo {
    LineFacts facts;
    int from;                         // first line position of `worth`
    int32_t worth[2][kWorthSpan];     // [side index][position - from]
    int32_t score[2][kWorthSpan];     // ... the cell's grid score
};
struct MoveUndo {
    LineUndo line[kDirections];  // [d]
    int grids;                   // the grids the move changed: kBothGrids, one side's bit or none yet
    Coord move;
};
// A position holds at most kMaxCells stones, so plays can nest no deeper.
MoveUndo sUndo[kMaxCells];
int sUndoNum;
int sStaleGrid = -1;  // the side index of a grid the last play left behind, or -1
// The side index of the grid a play before leaves has yet to bring up to
// date, or -1: many of those nodes are settled by forced moves, the table
// or their line facts without ranking a cell, so their plays leave the
// grid work to the first look at it (catchUpGrid).
int sPendingGrid = -1;

// Powers of 3 for the line keys, and Zobrist keys from a fixed
// pseudo-random sequence (splitmix64), so hashes are the same on every run.
void initKeys()
{
    sPow3[0] = 1;
    for (int i = 1; i < kMaxSide; i++)
        sPow3[i] = sPow3[i - 1] * 3;
    uint64_t s = 0x9e3779b97f4a7c15ULL;
    for (auto &column : sZobrist)
        for (auto &cell : column)
            for (uint64_t &key : cell) {
                s += 0x9e3779b97f4a7c15ULL;
                uint64_t z = s;
                z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
                z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
                key = z ^ (z >> 31);
            }
}

void buildGeometry()
{
    for (LineGeometry &g : sGeometry)
        g = LineGeometry{0, 0, 0, 0, 0};
    for (int d = 0; d < kDirections; d++) {
        for (int k = 0; k < startNum[d]; k++) {
            LineGeometry &g = sGeometry[d * kMaxLines + k];
            g = LineGeometry{lineLength(d, start[d][k].x, start[d][k].y), start[d][k].x, start[d][k].y,
                             directX[d], directY[d]};
            for (int j = 0; j < g.n; j++) {
                sLineOf[d][g.x0 + j * g.dx][g.y0 + j * g.dy] = d * kMaxLines + k;
                sPosOf[d][g.x0 + j * g.dx][g.y0 + j * g.dy] = j;
            }
        }
    }
}

Coord cellAt(int line, int j)
{
    const LineGeometry &g = sGeometry[line];
    return Coord{g.x0 + j * g.dx, g.y0 + j * g.dy};
}

// The line's cells as a base-3 number (cell values in patternSlot's
// digits, the first cell highest), with its length above them: two lines
// share a key only when they hold the same cells.
uint64_t lineKey(int line)
{
    const LineGeometry &g = sGeometry[line];
    uint64_t key = 0;
    for (int j = 0; j < g.n; j++)
        key = key * 3 + static_cast<uint64_t>(patternSlot(gSearchPosition.board[g.x0 + j * g.dx][g.y0 + j * g.dy]));
    return key | static_cast<uint64_t>(g.n) << 40;
}

// The cell value of each patternSlot digit, the inverse of patternSlot.
constexpr int kSlotValue[3] = {0, 1, -1};

// The key's cells back; returns the line's length.
int cellsOfKey(uint64_t key, int cells[kMaxSide])
{
    const int n = static_cast<int>(key >> 40);
    // 3^20 - 1 fits in 32 bits, whose division by 3 is cheaper.
    static_assert(kMaxSide <= 20, "a line's digits fit in 32 bits");
    uint32_t digits = static_cast<uint32_t>(key & ((1ULL << 40) - 1));
    for (int j = n - 1; j >= 0; j--) {
        cells[j] = kSlotValue[digits % 3];
        digits /= 3;
    }
    return n;
}

// The windows of five cells of a line content, as the tables below take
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
    const int n = static_cast<int>(key >> 40);
    uint32_t digits = static_cast<uint32_t>(key & ((1ULL << 40) - 1));
    w.num = n >= 5 ? n - 4 : 0;
    for (int i = w.num - 1; i >= 0; i--) {
        w.content[i] = static_cast<uint8_t>(digits % kWindowContents);
        digits /= 3;
    }
    // Cell w - 1 is the first cell of window w - 1, its highest digit.
    for (int i = 0; i < w.num; i++)
        w.beforeEmpty[i] = i > 0 && w.content[i - 1] < kWindowContents / 3;
}

// The key of `line` after the empty cell at position `pos` takes `side`.
uint64_t keyWithStone(int line, int pos, int side)
{
    return sLineKey[line] + static_cast<uint64_t>(patternSlot(side)) * sPow3[sGeometry[line].n - 1 - pos];
}

LineResult &cacheSlot(uint64_t key)
{
    return sLineCache[(key * 0x9e3779b97f4a7c15ULL) >> (64 - kLineCacheBits)];
}

// Starts loading the cache line of the line content `key`, so that the
// lookup that follows a little later does not wait for memory.
void prefetchLine(uint64_t key)
{
    __builtin_prefetch(&cacheSlot(key));
}

// Fills sWindowWorth and the worth values from setScoreCells, and
// sWindowScore from getScore.
void initWorthValues()
{
    static int32_t given[2][kWindowContents][5];
    sWorthValueNum = 0;
    sWorthValue[sWorthValueNum++] = 0;  // a cell no window raises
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
            for (int i = 0; i < 5; i++) {
                int k = 0;
                while (k < sWorthValueNum && sWorthValue[k] != worth[i])
                    k++;
                if (k == sWorthValueNum) {
                    assert(sWorthValueNum < kNoWorths);
                    sWorthValue[sWorthValueNum++] = worth[i];
                }
            }
        }
    std::sort(sWorthValue, sWorthValue + sWorthValueNum);
    assert(sWorthValue[0] == 0);  // worths are never negative
    assert(sWorthValueNum <= kMaxWorthCodes);
    for (int beforeEmpty = 0; beforeEmpty < 2; beforeEmpty++)
        for (int content = 0; content < kWindowContents; content++) {
            uint64_t codes = 0;
            for (int i = 0; i < 5; i++) {
                const int32_t *at = std::lower_bound(sWorthValue, sWorthValue + sWorthValueNum,
                                                     given[beforeEmpty][content][i]);
                codes |= static_cast<uint64_t>(at - sWorthValue) << (8 * i);
            }
            sWindowWorth[beforeEmpty][content] = codes;
        }
}

// evaluateLine of the line whose windows are w.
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

// scoreLine of the line of n cells whose windows are w, as worth codes in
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

// Fills the cache slot e with the facts of the line content `key`. Kept
// out of line, so that the lookups, nearly all hits, stay small.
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

// The facts of the line content `key`.
inline const LineFacts &factsOf(uint64_t key)
{
    LineResult &e = cacheSlot(key);
    return e.key == key ? e.facts : fillFacts(e, key);
}

// Fills in the worths of the cache slot e, which holds the facts of the
// line content `key`; out of line like fillFacts.
__attribute__((noinline)) const LineResult &fillWorths(LineResult &e, uint64_t key)
{
    LineWindows windows;
    windowsOfKey(key, windows);
    const int n = static_cast<int>(key >> 40);
    // Positions past the line's end are never read.
    lineWorthCodes(windows, n, false, e.worth[0]);
    lineWorthCodes(windows, n, true, e.worth[1]);
    return e;
}

// The point worths of the line content `key`, for lines of five or more
// cells, as codes into sWorthValue.
inline const LineResult &worthOf(uint64_t key)
{
    factsOf(key);
    LineResult &e = cacheSlot(key);
    if (e.worth[0][0] != kNoWorths)
        return e;
    return fillWorths(e, key);
}

void setBit(uint64_t (&bits)[kBitWords], int *count, int line, bool on)
{
    const uint64_t mask = 1ULL << (line % 64);
    uint64_t &word = bits[line / 64];
    *count += static_cast<int>(on) - static_cast<int>((word & mask) != 0);
    word = on ? word | mask : word & ~mask;
}

// The first line in scan order (direction, then start table) with its bit
// set, or -1.
int firstLine(const uint64_t (&bits)[kBitWords])
{
    for (int w = 0; w < kBitWords; w++)
        if (bits[w])
            return w * 64 + __builtin_ctzll(bits[w]);
    return -1;
}

// The first four bytes of a line's facts with no five point and no open
// three for either side: five[] at -1, fourCode[] at 0.
constexpr int8_t kQuietFacts[4] = {-1, -1, 0, 0};

// Makes `f` the facts of `line`, keeping the evaluation and the line bits.
void setFacts(int line, const LineFacts &f)
{
    LineFacts &now = sFacts[line];
    gSearchPosition.eval += f.eval - now.eval;
    // Most moves change no five point or open three of the line; the bits
    // follow only from these four bytes.
    static_assert(offsetof(LineFacts, fourCode) == offsetof(LineFacts, five) + 2, "adjacent");
    const bool sameBits = memcmp(now.five, f.five, 4) == 0;
    now = f;
    if (sameBits)
        return;
    for (int s = 0; s < 2; s++) {
        setBit(sFiveLines[s], &sFiveLineNum[s], line, f.five[s] >= 0);
        setBit(sFourLines[s], &sFourLineNum[s], line, f.fourCode[s] != 0);
    }
}

// Loops of ten or fewer steps over a strided grid: GCC's vectorised
// versions spend more on their alias checks and set-up than the loop takes.
#if defined(__GNUC__) && !defined(__clang__)
#define OSTREL_SCALAR_LOOPS __attribute__((optimize("no-tree-vectorize")))
#else
#define OSTREL_SCALAR_LOOPS
#endif

// Makes the worths of positions from..to of `line` for side index s those
// of the line result e, moving grid s by the changes and saving what they
// replace in `undo`; for the side indexes whose bits (1 << s) are in
// Grids. No test of whether a worth changed: such a branch would be
// mispredicted about as often as taken.
template <int Grids>
OSTREL_SCALAR_LOOPS void setWorths(int line, int from, int to, const LineResult &e, LineUndo &undo)
{
    const LineGeometry &g = sGeometry[line];
    const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
    const int num = to - from + 1;
    for (int s = 0; s < 2; s++) {
        if (!(Grids >> s & 1))
            continue;
        int *__restrict grid = &sGrid[s][0][0] + first + from * step;
        int32_t *__restrict worth = sWorth[line][s] + from;
        int32_t *__restrict savedWorth = undo.worth[s];
        int32_t *__restrict savedScore = undo.score[s];
        const uint8_t *code = e.worth[s] + from;
        for (int k = 0; k < num; k++) {
            const int32_t w = sWorthValue[code[k]], was = worth[k];
            const int before = grid[k * step];
            savedWorth[k] = was;
            savedScore[k] = before;
            grid[k * step] = before + w - was;
            worth[k] = w;
        }
    }
}

// Puts back the worths and grid scores of positions from..to of `line`
// that `undo` saved, for the side indexes whose bits are in Grids.
template <int Grids>
OSTREL_SCALAR_LOOPS void copyBackWorths(int line, int from, int to, const LineUndo &undo)
{
    const LineGeometry &g = sGeometry[line];
    const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
    const int num = to - from + 1;
    for (int s = 0; s < 2; s++) {
        if (!(Grids >> s & 1))
            continue;
        int *__restrict grid = &sGrid[s][0][0] + first + from * step;
        int32_t *__restrict worth = sWorth[line][s] + from;
        for (int k = 0; k < num; k++) {
            grid[k * step] = undo.score[s][k];
            worth[k] = undo.worth[s][k];
        }
    }
}

// Brings the worths of the grids in Grids (not 0) on the line through c
// in direction d, of five or more cells, to those of its line result e,
// saving what they replace in `undo`.
template <int Grids>
void refreshWorths(int d, Coord c, const LineResult &e, LineUndo &undo)
{
    const int line = sLineOf[d][c.x][c.y], pos = sPosOf[d][c.x][c.y];
    // A cell takes part in the windows ending up to five cells after it,
    // and those raise cells from four before it to five after it: no other
    // worth can change.
    const int from = max(0, pos - 4), to = min(sGeometry[line].n - 1, pos + 5);
    undo.from = from;
    setWorths<Grids>(line, from, to, e, undo);
}

// Brings the four lines through c up to date after c took `side`, with the
// worths of the grids in Grids (0: their facts alone), saving what they
// replace in `undo`.
template <int Grids>
void refreshLines(Coord c, int side, MoveUndo &undo)
{
    for (int d = 0; d < kDirections; d++) {
        const int line = sLineOf[d][c.x][c.y], pos = sPosOf[d][c.x][c.y];
        sLineKey[line] = keyWithStone(line, pos, side);
        undo.line[d].facts = sFacts[line];
        if constexpr (Grids != 0) {
            if (sGeometry[line].n >= 5) {
                const LineResult &e = worthOf(sLineKey[line]);  // the facts with the worths
                setFacts(line, e.facts);
                refreshWorths<Grids>(d, c, e, undo.line[d]);
                continue;
            }
        }
        setFacts(line, factsOf(sLineKey[line]));
    }
}

// Takes the four lines through c back to what `undo` saved, after c was
// emptied of `side`, with the worths of the grids in Grids (0: facts
// alone). The lines are restored last first, so that the move's own cell,
// on all four, ends with the score it had before.
template <int Grids>
void restoreLines(Coord c, int side, const MoveUndo &undo)
{
    for (int d = kDirections - 1; d >= 0; d--) {
        const int line = sLineOf[d][c.x][c.y], pos = sPosOf[d][c.x][c.y];
        const LineGeometry &g = sGeometry[line];
        sLineKey[line] -= static_cast<uint64_t>(patternSlot(side)) * sPow3[g.n - 1 - pos];
        setFacts(line, undo.line[d].facts);
        if constexpr (Grids != 0) {
            if (g.n >= 5)
                copyBackWorths<Grids>(line, undo.line[d].from, min(g.n - 1, pos + 5), undo.line[d]);
        }
    }
}

// Brings the worths of the grids in Grids on the lines through the last
// play up to date.
template <int Grids>
void catchUpLines(MoveUndo &undo)
{
    for (int d = 0; d < kDirections; d++) {
        const int line = sLineOf[d][undo.move.x][undo.move.y];
        if (sGeometry[line].n >= 5)
            refreshWorths<Grids>(d, undo.move, worthOf(sLineKey[line]), undo.line[d]);
    }
    undo.grids = Grids;
}

// Brings the grid the last play left pending up to date.
void catchUpGrid()
{
    if (sPendingGrid < 0)
        return;
    MoveUndo &undo = sUndo[sUndoNum - 1];
    if (sPendingGrid == 0)
        catchUpLines<1>(undo);
    else
        catchUpLines<2>(undo);
    sPendingGrid = -1;
}

}  // namespace

void setUpPosition(const Board &board)
{
    static bool keysReady = false;
    if (!keysReady) {
        initKeys();
        initWorthValues();
        keysReady = true;
    }
    buildGeometry();
    SearchPosition &p = gSearchPosition;
    memset(static_cast<void *>(&p.board), 0, sizeof p.board);
    copyBoard(board, p.board);
    p.stones = size * size - countEmpty(p.board);
    p.hash = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (p.board[x][y] != 0)
                p.hash ^= sZobrist[x][y][sideIndex(p.board[x][y])];
    memset(sWorth, 0, sizeof sWorth);
    memset(sGrid, 0, sizeof sGrid);
    memset(sFiveLines, 0, sizeof sFiveLines);
    memset(sFourLines, 0, sizeof sFourLines);
    for (int s = 0; s < 2; s++)
        sFiveLineNum[s] = sFourLineNum[s] = 0;
    p.eval = 0;
    sUndoNum = 0;
    sStaleGrid = -1;
    sPendingGrid = -1;
    for (CellPool &pool : sPool)
        pool = CellPool{kNoPool, false};
    for (int line = 0; line < kLineSlots; line++) {
        const LineGeometry &g = sGeometry[line];
        sFacts[line] = LineFacts{{-1, -1}, {0, 0}, {{0, 0, 0}, {0, 0, 0}}, 0};
        if (g.n == 0)
            continue;
        sLineKey[line] = lineKey(line);
        setFacts(line, factsOf(sLineKey[line]));
        if (g.n < 5)
            continue;
        // No pool is built yet: the worths only add up into the grids.
        const LineResult &e = worthOf(sLineKey[line]);
        const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
        for (int s = 0; s < 2; s++)
            for (int j = 0; j < g.n; j++) {
                sWorth[line][s][j] = sWorthValue[e.worth[s][j]];
                (&sGrid[s][0][0])[first + j * step] += sWorth[line][s][j];
            }
    }
}

uint64_t hashAfter(Coord c, int side)
{
    return gSearchPosition.hash ^ sZobrist[c.x][c.y][sideIndex(side)];
}

void playMove(Coord c, int side, bool bothGrids)
{
    SearchPosition &p = gSearchPosition;
    assert(inBoard(c.x, c.y) && p.board[c.x][c.y] == 0 && (side == 1 || side == -1));
    assert(sUndoNum < kMaxCells && sStaleGrid < 0);
    p.board[c.x][c.y] = side;
    p.stones++;
    p.hash ^= sZobrist[c.x][c.y][sideIndex(side)];
    MoveUndo &undo = sUndo[sUndoNum++];
    undo.move = c;
    undo.grids = bothGrids ? kBothGrids : 0;
    if (!bothGrids) {
        sStaleGrid = sideIndex(side);
        sPendingGrid = sideIndex(-side);
    }
    for (int d = 0; d < kDirections; d++)
        prefetchLine(keyWithStone(sLineOf[d][c.x][c.y], sPosOf[d][c.x][c.y], side));
    if (bothGrids)
        refreshLines<kBothGrids>(c, side, undo);
    else
        refreshLines<0>(c, side, undo);
}

void takeBackMove(Coord c, int side)
{
    SearchPosition &p = gSearchPosition;
    assert(inBoard(c.x, c.y) && p.board[c.x][c.y] == side && sUndoNum > 0);
    p.board[c.x][c.y] = 0;
    p.stones--;
    p.hash ^= sZobrist[c.x][c.y][sideIndex(side)];
    const MoveUndo &undo = sUndo[--sUndoNum];
    if (undo.grids == kBothGrids)
        restoreLines<kBothGrids>(c, side, undo);
    else if (undo.grids == 1)
        restoreLines<1>(c, side, undo);
    else if (undo.grids == 2)
        restoreLines<2>(c, side, undo);
    else
        restoreLines<0>(c, side, undo);
    sStaleGrid = -1;
    sPendingGrid = -1;
}

bool fivePoint(int side, Coord *cell)
{
    const int s = sideIndex(side);
    const int line = firstLine(sFiveLines[s]);
    if (line < 0)
        return false;
    *cell = cellAt(line, sFacts[line].five[s]);
    return true;
}

int fourPoint(int side, Coord cells[3])
{
    const int s = sideIndex(side);
    const int line = firstLine(sFourLines[s]);
    if (line < 0)
        return 0;
    const LineFacts &f = sFacts[line];
    for (int i = 0; i < f.fourCode[s]; i++)
        cells[i] = cellAt(line, f.fourPos[s][i]);
    return f.fourCode[s];
}

// The same order as minMaxSearch's steps 2 to 4.
bool forcedValue(int side, int *value)
{
    const int s = sideIndex(side);
    if (sFiveLineNum[s] > 0) {
        *value = side * kWinScore;  // the side to move completes five
        return true;
    }
    if (sFiveLineNum[1 - s] > 0) {
        *value = -side * kWinScore;  // the other side's five cannot be stopped in time
        return true;
    }
    if (sFourLineNum[s] > 0) {
        *value = side * kWinScore;  // an open three becomes an open four
        return true;
    }
    return false;
}

// pickPoint's forced moves: their count, or 0 when nothing is forced.
static int forcedCandidates(Coord cand[3])
{
    if (sFiveLineNum[0] + sFiveLineNum[1] + sFourLineNum[0] + sFourLineNum[1] == 0)
        return 0;  // the usual case, without a look at the line bits
    if (fivePoint(1, cand) || fivePoint(-1, cand))
        return 1;
    if (fourPoint(1, cand))
        return 1;
    return fourPoint(-1, cand);
}

void prefetchMove(Coord move, int side)
{
    for (int d = 0; d < kDirections; d++)
        prefetchLine(keyWithStone(sLineOf[d][move.x][move.y], sPosOf[d][move.x][move.y], side));
}

int leafValue(Coord move, int side)
{
    // The four lines through the move are the only ones that change; the
    // rest keep their facts, counted here as the totals less these four.
    int fiveElsewhere[2] = {sFiveLineNum[0], sFiveLineNum[1]};
    int fourElsewhere[2] = {sFourLineNum[0], sFourLineNum[1]};
    bool newFive[2] = {false, false}, newFour[2] = {false, false};
    int eval = gSearchPosition.eval;
    uint64_t key[kDirections];
    for (int d = 0; d < kDirections; d++) {
        key[d] = keyWithStone(sLineOf[d][move.x][move.y], sPosOf[d][move.x][move.y], side);
        prefetchLine(key[d]);
    }
    // Copies: two of the keys may share a cache slot.
    LineFacts afterLine[kDirections];
    bool quiet = sFiveLineNum[0] + sFiveLineNum[1] + sFourLineNum[0] + sFourLineNum[1] == 0;
    for (int d = 0; d < kDirections; d++) {
        afterLine[d] = factsOf(key[d]);
        eval += afterLine[d].eval - sFacts[sLineOf[d][move.x][move.y]].eval;
        quiet = quiet && memcmp(afterLine[d].five, kQuietFacts, 4) == 0;
    }
    // The usual leaf: no five point or open three on the board before the
    // move or on its lines after it.
    if (quiet)
        return eval;
    for (int d = 0; d < kDirections; d++) {
        const LineFacts &now = sFacts[sLineOf[d][move.x][move.y]];
        const LineFacts &after = afterLine[d];
        for (int s = 0; s < 2; s++) {
            fiveElsewhere[s] -= now.five[s] >= 0;
            fourElsewhere[s] -= now.fourCode[s] != 0;
            newFive[s] = newFive[s] || after.five[s] >= 0;
            newFour[s] = newFour[s] || after.fourCode[s] != 0;
        }
    }
    // forcedValue's questions for the side to move at the leaf.
    const int leafSide = -side, own = sideIndex(leafSide);
    if (newFive[own] || fiveElsewhere[own] > 0)
        return leafSide * kWinScore;
    if (newFive[1 - own] || fiveElsewhere[1 - own] > 0)
        return -leafSide * kWinScore;
    if (newFour[own] || fourElsewhere[own] > 0)
        return leafSide * kWinScore;
    return eval;
}

// ---------------------------------------------------------------------------
// The selection without the whole heap.
//
// getTopN heapifies every cell and extracts the best; equal scores leave in
// an order only the heap's moves decide. Call the cells scoring at least T
// high and the rest low. In a max-heap nothing below a low item is high, so
// a sift-down stops changing where high items sit as soon as the moving
// item and the larger child are both low; and a comparison between a high
// and a low item goes the same way whatever the low score. So the high
// items take exactly the same places in a heap where every low item is one
// and the same value below T, and the heap's first extractions (all high)
// come out in the same order. With T the score of the last place wanted,
// the high cells are few, and only the heap positions above them are
// worked.
//
// Which cells are wanted at all needs the heap only for a tie at the last
// place: a cell scoring above the (width + 1)-th best score is always among
// the first `width`, whatever the order.

namespace {

constexpr int kLow = -1;  // every low item, below all scores

// A heap over the in-play cells' positions (x * size + y, getTopN's order)
// in which every low item holds kLow.
struct SparseHeap {
    int value[kMaxCells + 1];  // one past the largest heap, read but never chosen
    uint16_t cell[kMaxCells];  // x << 8 | y
};
SparseHeap sHeap;

inline void heapPut(int p, int value, uint16_t cell)
{
    sHeap.value[p] = value;
    sHeap.cell[p] = cell;
}

// getTopN's sift-down (see siftDown in pickPoint.cpp: the right child on a
// tie, a parent equal to its larger child swaps), stopped where only low
// items would move.
void siftSparse(int p, int l)
{
    const int moving = sHeap.value[p];
    const uint16_t movingCell = sHeap.cell[p];
    // A low item stops where both children are low, a high one where the
    // larger child is below it (low items are below every high one).
    const int stop = max(moving, 0);
    const int half = l / 2;
    while (p < half) {
        // The larger child, the right one on a tie; chosen by arithmetic,
        // as the comparison goes either way about equally often.
        const int left = 2 * p + 1;
        const int leftValue = sHeap.value[left];
        const int rightValue = left + 1 < l ? sHeap.value[left + 1] : INT_MIN;
        const int right = rightValue >= leftValue;
        const int child = left + right;
        const int childValue = right ? rightValue : leftValue;
        if (childValue < stop)
            break;
        heapPut(p, childValue, sHeap.cell[child]);
        p = child;
    }
    heapPut(p, moving, movingCell);
}

// Some cells of a grid with their scores, x * kMaxSide + y.
struct GridCells {
    int num;
    uint16_t cell[kMaxCells];
    int value[kMaxCells];
};

// The rank-th largest of c's scores in *atRank and the (rank + 1)-th in
// *afterRank (1 <= rank < c.num). Only scores are ranked, so no tie order
// is involved.
void rankScores(const GridCells &c, int rank, int *atRank, int *afterRank)
{
    int copy[kMaxCells];
    for (int i = 0; i < c.num; i++)
        copy[i] = c.value[i];
    std::nth_element(copy, copy + rank - 1, copy + c.num, [](int a, int b) { return a > b; });
    *atRank = copy[rank - 1];
    *afterRank = *std::max_element(copy + rank, copy + c.num);
}

// Writes getTopN's first expectedNum cells of `score` to bestPoints[],
// given that the expectedNum-th best score is `threshold` (above 0) and
// that c holds every cell scoring at least it. False when too many cells
// score at least the threshold for the sparse heap to pay.
bool extractTop(const GridCells &c, int threshold, int expectedNum, Coord bestPoints[])
{
    const int l = size * size;
    memset(sHeap.value, 0xff, sizeof(int) * l);  // kLow everywhere
    static_assert(kLow == -1, "the fill writes all-ones bytes");
    constexpr int kParentWords = (kMaxCells / 2 + 63) / 64;
    uint64_t parents[kParentWords] = {};  // positions whose sift-down can move a high item
    int high = 0;
    for (int i = 0; i < c.num; i++) {
        if (c.value[i] < threshold)
            continue;
        if (++high > kMaxHighCells)
            return false;
        const int x = c.cell[i] / kMaxSide, y = c.cell[i] % kMaxSide, p = x * size + y;
        heapPut(p, c.value[i], static_cast<uint16_t>(x << 8 | y));
        if (p > 0)
            parents[(p - 1) / 2 / 64] |= 1ULL << ((p - 1) / 2 % 64);
    }
    // getTopN's build sifts every position from the last parent down to 0;
    // only those with a high child can move a high item. A sift leaves high
    // items below p only at positions whose parents were already sifted, so
    // p's own parent is the one position it can add.
    for (int w = kParentWords - 1; w >= 0; w--)
        while (parents[w]) {
            const int p = w * 64 + 63 - __builtin_clzll(parents[w]);
            parents[w] &= ~(1ULL << (p % 64));
            siftSparse(p, l);
            if (p > 0 && sHeap.value[p] != kLow)
                parents[(p - 1) / 2 / 64] |= 1ULL << ((p - 1) / 2 % 64);
        }
    // Occupied cells score 0: above 0 every high cell is empty, so the
    // first expectedNum extractions are the answer.
    int left = l;
    for (int k = 0; k < expectedNum; k++) {
        assert(sHeap.value[0] != kLow);
        const uint16_t top = sHeap.cell[0];
        bestPoints[k] = Coord{top >> 8, top & 0xff};
        left--;
        heapPut(0, sHeap.value[left], sHeap.cell[left]);
        siftSparse(0, left);
    }
    return true;
}

// The cells of `score` scoring above 0, for ranking them all.
void positiveCells(const int (&score)[kMaxSide][kMaxSide], GridCells &c)
{
    // Cells outside the in-play area hold 0.
    const int *flat = &score[0][0];
    c.num = 0;
    for (int i = 0; i < kMaxCells; i++)
        if (flat[i] > 0) {
            c.cell[c.num] = static_cast<uint16_t>(i);
            c.value[c.num++] = flat[i];
        }
}


// Gives the pool of grid s a bound that lets about width + 1 + kPoolSpare
// cells in.
void rebuildPool(int s, int width)
{
    static GridCells all;
    positiveCells(sGrid[s], all);
    const int rank = width + 1 + kPoolSpare;
    int bound = 1, unused = 0;
    if (all.num > rank)
        rankScores(all, rank, &bound, &unused);
    int atLeast = 0;
    for (int i = 0; i < all.num; i++)
        atLeast += all.value[i] >= bound;
    CellPool &pool = sPool[s];
    // A crowd at the bound is counted instead of listed.
    pool.crowd = atLeast > kMaxPool && bound > 1;
    pool.bound = pool.crowd ? bound + 1 : max(1, bound);
}

// The end of the cells of a grid that can score above 0, rounded up to a
// multiple of 8: rows past the in-play area hold 0.
int gridEnd()
{
    static_assert(kMaxCells % 8 == 0, "whole groups");
    return min(kMaxCells, (size * kMaxSide + 7) / 8 * 8);
}

// Lists the cells of grid s scoring at least `bound` (above 0) with their
// scores, in cell order.
void cellsAtLeast(int s, int bound, GridCells &c)
{
    assert(bound > 0);
    const int *flat = &sGrid[s][0][0];
    c.num = 0;
    // Eight cells at a time, compared as two vectors of four, with a branch
    // only on the few groups that hold such a cell.
    using Int4 = int __attribute__((vector_size(16)));
    const int end = gridEnd();
    for (int b = 0; b < end; b += 8) {
        Int4 low, high;
        memcpy(&low, flat + b, sizeof low);
        memcpy(&high, flat + b + 4, sizeof high);
        const Int4 hit = (low >= bound) | (high >= bound);
        uint64_t halves[2];
        memcpy(halves, &hit, sizeof halves);
        if (!(halves[0] | halves[1]))
            continue;
        // Written whatever the score and kept only when it reaches the
        // bound: a branch per cell would be mispredicted about as often.
        int num = c.num;
        for (int k = 0; k < 8; k++) {
            const int v = flat[b + k];
            c.cell[num] = static_cast<uint16_t>(b + k);
            c.value[num] = v;
            num += v >= bound;
        }
        c.num = num;
    }
}

// Lists the cells of grid s in its pool with their scores, in cell order.
void scanPool(int s, GridCells &c)
{
    cellsAtLeast(s, sPool[s].bound, c);
}

// The cells of grid s in its crowd: 0 when the pool counts none.
int crowdSize(int s)
{
    if (!sPool[s].crowd)
        return 0;
    const int crowdScore = sPool[s].bound - 1, end = gridEnd();
    const int *flat = &sGrid[s][0][0];
    int num = 0;
    for (int i = 0; i < end; i++)
        num += flat[i] == crowdScore;
    return num;
}

// The pool of the grid for `side` with its scores, in cell order, with a
// new bound first when it no longer fits; false when fewer than width + 1
// cells score above 0.
bool poolCells(int side, int width, GridCells &c)
{
    const int s = sideIndex(side);
    const auto reaches = [s, width, &c] { return c.num >= width + 1 || c.num + crowdSize(s) >= width + 1; };
    bool fits = false;
    if (sPool[s].bound != kNoPool) {
        scanPool(s, c);
        fits = c.num <= kMaxPool && reaches();
    }
    if (!fits) {
        rebuildPool(s, width);
        scanPool(s, c);
    }
    return fits || reaches();
}

// The width-th best score of the pool of side index s in *place and the
// (width + 1)-th in *next, from its cells c: past the cells listed, the
// places go to the crowd.
void rankPool(int s, const GridCells &c, int width, int *place, int *next)
{
    if (c.num > width) {
        rankScores(c, width, place, next);
        return;
    }
    const int crowdScore = sPool[s].bound - 1;
    int lowest = crowdScore;
    for (int i = 0; i < c.num; i++)
        lowest = i == 0 ? c.value[i] : min(lowest, c.value[i]);
    *place = c.num == width ? lowest : crowdScore;
    *next = crowdScore;
}

GridCells sRanked;  // the cells ranked last

}  // namespace

int selectTopEmptyCells(const int (&score)[kMaxSide][kMaxSide], const Board &board, int stones, int expectedNum,
                        Coord bestPoints[])
{
    static GridCells all;
    positiveCells(score, all);
    if (expectedNum >= 1 && all.num > expectedNum) {
        int threshold = 0, next = 0;
        rankScores(all, expectedNum, &threshold, &next);
        if (extractTop(all, threshold, expectedNum, bestPoints))
            return expectedNum;
    }
    return selectEmptyCells(score, board, stones, expectedNum, bestPoints);
}

int candidates(int side, int width, Coord cand[kMaxWidth])
{
    assert(sideIndex(side) != sStaleGrid);
    const int forced = forcedCandidates(cand);
    if (forced)
        return forced;
    catchUpGrid();
    const SearchPosition &p = gSearchPosition;
    const int s = sideIndex(side);
    if (poolCells(side, width, sRanked)) {
        int threshold = 0, next = 0;
        rankPool(s, sRanked, width, &threshold, &next);
        // Places in the crowd need its cells listed, which takes a scan.
        if (threshold < sPool[s].bound) {
            static GridCells all;
            cellsAtLeast(s, threshold, all);
            if (extractTop(all, threshold, width, cand))
                return width;
        } else if (extractTop(sRanked, threshold, width, cand)) {
            return width;
        }
    }
    return selectEmptyCells(sGrid[s], p.board, p.stones, width, cand);
}

void startCandidates(int side, int width, NodeCandidates *c)
{
    assert(sideIndex(side) != sStaleGrid);
    c->side = side;
    c->width = width;
    c->tied = 0;
    c->forced = forcedCandidates(c->sure);
    if (c->forced) {
        c->sureNum = c->forced;
        return;
    }
    catchUpGrid();
    if (!poolCells(side, width, sRanked)) {
        const SearchPosition &p = gSearchPosition;
        c->sureNum = selectEmptyCells(sGrid[sideIndex(side)], p.board, p.stones, width, c->sure);
        return;
    }
    int place = 0, next = 0;
    rankPool(sideIndex(side), sRanked, width, &place, &next);
    // With a gap after the width-th place the cells at or above it are the
    // candidates; otherwise those above it are, and the heap picks among
    // the ties. Pool cells score above 0, so all are empty.
    const int sureScore = place > next ? place : place + 1;
    // The sure cells picked out without a branch per cell (at most width
    // of them pass, so one spare slot past the width takes the last write),
    // then put best score first.
    int value[kMaxWidth + 1];
    uint16_t cell[kMaxWidth + 1];
    int num = 0;
    for (int i = 0; i < sRanked.num; i++) {
        const int v = sRanked.value[i];
        value[num] = v;
        cell[num] = sRanked.cell[i];
        num += v >= sureScore;
    }
    assert(num <= width);
    c->sureNum = num;
    for (int i = 0; i < num; i++) {
        const int v = value[i];
        const uint16_t at = cell[i];
        int k = i;
        for (; k > 0 && value[k - 1] < v; k--) {
            value[k] = value[k - 1];
            cell[k] = cell[k - 1];
        }
        value[k] = v;
        cell[k] = at;
    }
    for (int i = 0; i < num; i++)
        c->sure[i] = Coord{cell[i] / kMaxSide, cell[i] % kMaxSide};
    c->tied = width - c->sureNum;
    c->placeScore = place;
}

bool surelyCandidate(int side, int width, Coord move)
{
    assert(sideIndex(side) != sStaleGrid);
    const SearchPosition &p = gSearchPosition;
    if (p.board[move.x][move.y] != 0)
        return false;
    Coord forced[3];
    const int forcedNum = forcedCandidates(forced);
    if (forcedNum > 0) {
        for (int i = 0; i < forcedNum; i++)
            if (forced[i].x == move.x && forced[i].y == move.y)
                return true;
        return false;
    }
    catchUpGrid();
    // Occupied cells and those outside the in-play area score 0, so above
    // 0 the grid can be counted in one straight loop.
    const int *cell = &sGrid[sideIndex(side)][0][0];
    const int v = cell[move.x * kMaxSide + move.y];
    if (v <= 0)
        return false;
    // Counted a block at a time, so that a cell outranked by more than the
    // width stops the count early, as most of those that fail are.
    constexpr int kBlock = 40;
    static_assert(kMaxCells % kBlock == 0, "whole blocks");
    const int end = gridEnd();
    int atLeast = 0;
    for (int b = 0; b < end && atLeast <= width; b += kBlock)
        for (int i = b; i < b + kBlock; i++)
            atLeast += cell[i] >= v;
    return atLeast <= width;
}

int finishCandidates(const NodeCandidates &c, Coord rest[kMaxWidth])
{
    if (c.tied == 0)
        return 0;
    assert(sideIndex(c.side) != sStaleGrid && c.placeScore > 0);
    // The width-th best score is known: only the order of the cells
    // scoring at least it is left to find.
    const int s = sideIndex(c.side);
    static GridCells cells;
    cellsAtLeast(s, c.placeScore, cells);
    Coord top[kMaxWidth];
    int num = c.width;
    if (!extractTop(cells, c.placeScore, c.width, top)) {
        const SearchPosition &p = gSearchPosition;
        num = selectEmptyCells(sGrid[s], p.board, p.stones, c.width, top);
    }
    int restNum = 0;
    for (int i = 0; i < num; i++)
        if (sGrid[s][top[i].x][top[i].y] == c.placeScore)
            rest[restNum++] = top[i];
    assert(restNum == c.tied);
    return restNum;
}

// ---------------------------------------------------------------------------

int auditPosition(int width)
{
    catchUpGrid();
    const SearchPosition &p = gSearchPosition;
    int differences = 0;
    for (int side : {1, -1}) {
        Coord kept{-1, -1}, fresh{-1, -1};
        const bool a = fivePoint(side, &kept);
        const bool b = searchToFivePoint(p.board, side, &fresh) != 0;
        differences += a != b || (a && (kept.x != fresh.x || kept.y != fresh.y));
        Coord keptFour[3], freshFour[3];
        const int ka = fourPoint(side, keptFour);
        const int kb = searchToFourPoint(p.board, side, freshFour);
        differences += ka != kb;
        for (int i = 0; i < ka && ka == kb; i++)
            differences += keptFour[i].x != freshFour[i].x || keptFour[i].y != freshFour[i].y;

        Coord keptCand[kMaxWidth], freshCand[kMaxWidth];
        const int ca = candidates(side, width, keptCand);
        const int cb = pickPoint(p.board, side, width, freshCand);
        differences += ca != cb;
        for (int i = 0; i < ca && ca == cb; i++)
            differences += keptCand[i].x != freshCand[i].x || keptCand[i].y != freshCand[i].y;

        // The staged candidates are the same cells, each once.
        NodeCandidates staged;
        startCandidates(side, width, &staged);
        Coord rest[kMaxWidth];
        const int restNum = finishCandidates(staged, rest);
        differences += staged.sureNum + restNum != cb;
        for (int k = 0; k < cb; k++) {
            int found = 0;
            for (int i = 0; i < staged.sureNum + restNum; i++) {
                const Coord c = i < staged.sureNum ? staged.sure[i] : rest[i - staged.sureNum];
                found += freshCand[k].x == c.x && freshCand[k].y == c.y;
            }
            differences += found != 1;
        }
    }
    differences += p.eval != evaluate(p.board);

    Board reverted;
    revertBoard(p.board, reverted);
    int grid[kMaxSide][kMaxSide];
    for (int s = 0; s < 2; s++) {
        scorePoints(s == 0 ? p.board : reverted, grid);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++)
                differences += grid[x][y] != sGrid[s][x][y];
    }
    uint64_t hash = 0;
    int stones = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (p.board[x][y] != 0) {
                hash ^= sZobrist[x][y][sideIndex(p.board[x][y])];
                stones++;
            }
    differences += hash != p.hash;
    differences += stones != p.stones;
    for (int s = 0; s < 2; s++) {
        int fives = 0, fours = 0;
        for (int w = 0; w < kBitWords; w++) {
            fives += __builtin_popcountll(sFiveLines[s][w]);
            fours += __builtin_popcountll(sFourLines[s][w]);
        }
        differences += fives != sFiveLineNum[s];
        differences += fours != sFourLineNum[s];
    }
    return differences;
}

void warmUpLineCaches()
{
    // Zero is the empty state of both caches; writing it faults their pages
    // in now rather than during the first search.
    memset(static_cast<void *>(sLineCache), 0, sizeof sLineCache);
}

// The kept position. Its numbers are the line cache's, summed over the
// lines; what is kept is only which lines a move touches and what it
// replaced there.
#include "position.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "evaluate.h"
#include "lineSlots.h"
#include "pickPoint.h"
#include "search.h"
#include "zobrist.h"

SearchPosition gSearchPosition;

namespace {

constexpr int kBitWords = (kLineSlots + 63) / 64;
constexpr int kWorthSpan = 10;  // line positions whose worth one cell can change

// The kept state of every line of the position.
uint64_t sLineKey[kLineSlots];
LineFacts sFacts[kLineSlots];
int32_t sWorth[kLineSlots][2][kMaxSide];  // [line][side index][position]
uint64_t sFiveLines[2][kBitWords];        // [side index]: lines holding a five point
uint64_t sFourLines[2][kBitWords];        // [side index]: lines holding an open three

constexpr int kBothGridBits = 3;  // a mask of side indexes' bits: both grids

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
    int grids;                   // the grids the move changed: kBothGridBits, one side's bit or none yet
    Coord move;
};
// A position holds at most kMaxCells stones, so plays can nest no deeper.
MoveUndo sUndo[kMaxCells];
int sUndoNum;

// The key of `line` as the board holds it.
uint64_t lineKey(int line)
{
    const LineGeometry &g = gLineGeometry[line];
    int cells[kMaxSide];
    for (int j = 0; j < g.n; j++)
        cells[j] = gSearchPosition.board[g.x0 + j * g.dx][g.y0 + j * g.dy];
    return keyOfCells(cells, g.n);
}

// The key of the line through c in direction d after c takes `side`.
uint64_t keyAfter(int d, Coord c, int side)
{
    const int line = gLineOf[d][c.x][c.y];
    return sLineKey[line] + stoneDigit(gLineGeometry[line].n, gPosOf[d][c.x][c.y], side);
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
        setBit(sFiveLines[s], &gFiveLineNum[s], line, f.five[s] >= 0);
        setBit(sFourLines[s], &gFourLineNum[s], line, f.fourCode[s] != 0);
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
    const LineGeometry &g = gLineGeometry[line];
    const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
    const int num = to - from + 1;
    for (int s = 0; s < 2; s++) {
        if (!(Grids >> s & 1))
            continue;
        int *__restrict grid = &gPointGrid[s][0][0] + first + from * step;
        int32_t *__restrict worth = sWorth[line][s] + from;
        int32_t *__restrict savedWorth = undo.worth[s];
        int32_t *__restrict savedScore = undo.score[s];
        const uint8_t *code = e.worth[s] + from;
        for (int k = 0; k < num; k++) {
            const int32_t w = gWorthValue[code[k]], was = worth[k];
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
    const LineGeometry &g = gLineGeometry[line];
    const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
    const int num = to - from + 1;
    for (int s = 0; s < 2; s++) {
        if (!(Grids >> s & 1))
            continue;
        int *__restrict grid = &gPointGrid[s][0][0] + first + from * step;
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
    const int line = gLineOf[d][c.x][c.y], pos = gPosOf[d][c.x][c.y];
    // A cell takes part in the windows ending up to five cells after it,
    // and those raise cells from four before it to five after it: no other
    // worth can change.
    const int from = max(0, pos - 4), to = min(gLineGeometry[line].n - 1, pos + 5);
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
        const int line = gLineOf[d][c.x][c.y];
        sLineKey[line] = keyAfter(d, c, side);
        undo.line[d].facts = sFacts[line];
        if constexpr (Grids != 0) {
            if (gLineGeometry[line].n >= 5) {
                const LineResult &e = lineWorths(sLineKey[line]);  // the facts with the worths
                setFacts(line, e.facts);
                refreshWorths<Grids>(d, c, e, undo.line[d]);
                continue;
            }
        }
        setFacts(line, lineFacts(sLineKey[line]));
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
        const int line = gLineOf[d][c.x][c.y], pos = gPosOf[d][c.x][c.y];
        const LineGeometry &g = gLineGeometry[line];
        sLineKey[line] -= stoneDigit(g.n, pos, side);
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
        const int line = gLineOf[d][undo.move.x][undo.move.y];
        if (gLineGeometry[line].n >= 5)
            refreshWorths<Grids>(d, undo.move, lineWorths(sLineKey[line]), undo.line[d]);
    }
    undo.grids = Grids;
}

// Empties the kept state of every line before a set-up.
void clearLines()
{
    memset(sWorth, 0, sizeof sWorth);
    memset(gPointGrid, 0, sizeof gPointGrid);
    memset(sFiveLines, 0, sizeof sFiveLines);
    memset(sFourLines, 0, sizeof sFourLines);
    for (int s = 0; s < 2; s++)
        gFiveLineNum[s] = gFourLineNum[s] = 0;
    for (LineFacts &f : sFacts)
        f = LineFacts{{-1, -1}, {0, 0}, {{0, 0, 0}, {0, 0, 0}}, 0};
}

// Adds the line's facts and worths to an emptied position.
void setUpLine(int line)
{
    const LineGeometry &g = gLineGeometry[line];
    sLineKey[line] = lineKey(line);
    setFacts(line, lineFacts(sLineKey[line]));
    if (g.n < 5)
        return;
    // No play is made yet: the worths only add up into the grids.
    const LineResult &e = lineWorths(sLineKey[line]);
    const int step = g.dx * kMaxSide + g.dy, first = g.x0 * kMaxSide + g.y0;
    for (int s = 0; s < 2; s++)
        for (int j = 0; j < g.n; j++) {
            sWorth[line][s][j] = gWorthValue[e.worth[s][j]];
            (&gPointGrid[s][0][0])[first + j * step] += sWorth[line][s][j];
        }
}

}  // namespace

alignas(kGridAlign) PointGrid gPointGrid[2];
static_assert(sizeof(PointGrid) % kGridAlign == 0, "both grids aligned");
int gFiveLineNum[2], gFourLineNum[2];
int gStaleGrid = -1;
int gPendingGrid = -1;

void catchUpPendingGrid()
{
    MoveUndo &undo = sUndo[sUndoNum - 1];
    if (gPendingGrid == 0)
        catchUpLines<1>(undo);
    else
        catchUpLines<2>(undo);
    gPendingGrid = -1;
}

void setUpPosition(const Board &board)
{
    initLineCache();
    buildLineSlots();
    SearchPosition &p = gSearchPosition;
    memset(static_cast<void *>(&p.board), 0, sizeof p.board);
    copyBoard(board, p.board);
    p.stones = size * size - countEmpty(p.board);
    p.hash = boardHash(p.board);
    p.eval = 0;
    sUndoNum = 0;
    gStaleGrid = -1;
    gPendingGrid = -1;
    clearLines();
    for (int line = 0; line < kLineSlots; line++)
        if (gLineGeometry[line].n > 0)
            setUpLine(line);
}

uint64_t hashAfter(Coord c, int side)
{
    return gSearchPosition.hash ^ stoneKey(c, side);
}

void playMove(Coord c, int side, GridUpdate grids)
{
    SearchPosition &p = gSearchPosition;
    assert(inBoard(c.x, c.y) && p.board[c.x][c.y] == 0 && (side == 1 || side == -1));
    assert(sUndoNum < kMaxCells && gStaleGrid < 0);
    p.board[c.x][c.y] = side;
    p.stones++;
    p.hash ^= stoneKey(c, side);
    MoveUndo &undo = sUndo[sUndoNum++];
    undo.move = c;
    const bool both = grids == kBothGrids;
    undo.grids = both ? kBothGridBits : 0;
    if (!both) {
        gStaleGrid = sideIndex(side);
        gPendingGrid = sideIndex(-side);
    }
    for (int d = 0; d < kDirections; d++)
        prefetchLine(keyAfter(d, c, side));
    if (both)
        refreshLines<kBothGridBits>(c, side, undo);
    else
        refreshLines<0>(c, side, undo);
}

void takeBackMove(Coord c, int side)
{
    SearchPosition &p = gSearchPosition;
    assert(inBoard(c.x, c.y) && p.board[c.x][c.y] == side && sUndoNum > 0);
    p.board[c.x][c.y] = 0;
    p.stones--;
    p.hash ^= stoneKey(c, side);
    const MoveUndo &undo = sUndo[--sUndoNum];
    if (undo.grids == kBothGridBits)
        restoreLines<kBothGridBits>(c, side, undo);
    else if (undo.grids == 1)
        restoreLines<1>(c, side, undo);
    else if (undo.grids == 2)
        restoreLines<2>(c, side, undo);
    else
        restoreLines<0>(c, side, undo);
    gStaleGrid = -1;
    gPendingGrid = -1;
}

bool fivePoint(int side, Coord *cell)
{
    const int s = sideIndex(side);
    const int line = firstLine(sFiveLines[s]);
    if (line < 0)
        return false;
    *cell = lineCell(line, sFacts[line].five[s]);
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
        cells[i] = lineCell(line, f.fourPos[s][i]);
    return f.fourCode[s];
}

// The same order as minMaxSearch's steps 2 to 4.
bool forcedValue(int side, int *value)
{
    const int s = sideIndex(side);
    if (gFiveLineNum[s] > 0) {
        *value = side * kWinScore;  // the side to move completes five
        return true;
    }
    if (gFiveLineNum[1 - s] > 0) {
        *value = -side * kWinScore;  // the other side's five cannot be stopped in time
        return true;
    }
    if (gFourLineNum[s] > 0) {
        *value = side * kWinScore;  // an open three becomes an open four
        return true;
    }
    return false;
}

int forcedMovesOnLines(Coord cand[3])
{
    if (fivePoint(1, cand) || fivePoint(-1, cand))
        return 1;
    if (fourPoint(1, cand))
        return 1;
    return fourPoint(-1, cand);
}

void prefetchMove(Coord move, int side)
{
    for (int d = 0; d < kDirections; d++)
        prefetchLine(keyAfter(d, move, side));
}

int leafValue(Coord move, int side)
{
    // The four lines through the move are the only ones that change; the
    // rest keep their facts, counted here as the totals less these four.
    int fiveElsewhere[2] = {gFiveLineNum[0], gFiveLineNum[1]};
    int fourElsewhere[2] = {gFourLineNum[0], gFourLineNum[1]};
    bool newFive[2] = {false, false}, newFour[2] = {false, false};
    int eval = gSearchPosition.eval;
    uint64_t key[kDirections];
    for (int d = 0; d < kDirections; d++) {
        key[d] = keyAfter(d, move, side);
        prefetchLine(key[d]);
    }
    // Copies: two of the keys may share a cache slot.
    LineFacts afterLine[kDirections];
    bool quiet = gFiveLineNum[0] + gFiveLineNum[1] + gFourLineNum[0] + gFourLineNum[1] == 0;
    for (int d = 0; d < kDirections; d++) {
        afterLine[d] = lineFacts(key[d]);
        eval += afterLine[d].eval - sFacts[gLineOf[d][move.x][move.y]].eval;
        quiet = quiet && memcmp(afterLine[d].five, kQuietFacts, 4) == 0;
    }
    // The usual leaf: no five point or open three on the board before the
    // move or on its lines after it.
    if (quiet)
        return eval;
    for (int d = 0; d < kDirections; d++) {
        const LineFacts &now = sFacts[gLineOf[d][move.x][move.y]];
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

int auditKeptLines()
{
    int differences = 0;
    for (int line = 0; line < kLineSlots; line++) {
        if (gLineGeometry[line].n == 0)
            continue;
        differences += sLineKey[line] != lineKey(line);
        differences += auditLineResult(sLineKey[line]);
    }
    for (int s = 0; s < 2; s++) {
        int fives = 0, fours = 0;
        for (int w = 0; w < kBitWords; w++) {
            fives += __builtin_popcountll(sFiveLines[s][w]);
            fours += __builtin_popcountll(sFourLines[s][w]);
        }
        differences += fives != gFiveLineNum[s];
        differences += fours != gFourLineNum[s];
    }
    return differences;
}

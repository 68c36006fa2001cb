// The move commands' search. Every number it uses comes from the same line
// functions as the reference search, but kept per line and refreshed only
// for the four lines through a move; alpha-beta bounds and a transposition
// table then skip the subtrees that cannot change the root's result.
#include "fastSearch.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "evaluate.h"
#include "pickPoint.h"
#include "search.h"

namespace {

constexpr int kLineSlots = kDirections * kMaxLines;  // line index: d * kMaxLines + k
constexpr int kBitWords = (kLineSlots + 63) / 64;
constexpr int kInfinity = kFullWindow;  // beyond every score

// Side index of the per-side tables: [0] side 1, [1] side -1.
int sideIndex(int side)
{
    return side == 1 ? 0 : 1;
}

struct LineGeometry {
    int n;          // cells on the line; 0 for an unused slot
    int x0, y0;     // first cell
    int dx, dy;     // step
};

// What one line contributes to each question the search asks.
struct LineFacts {
    int five[2];       // first five-point position per side, or -1
    int fourCode[2];   // first open three per side: searchToFourPoint's result
    int fourPos[2][3]; // ... and its cells as positions along the line
    int eval;          // the line's share of evaluate
};

// Per-position point worths of a line, seen with side 1's stones as own
// ([0]) and with the colours swapped ([1]).
struct LinePoints {
    int worth[2][kMaxSide];
};

// Everything the search needs from one line, computed once per line
// content: the same content always gives the same facts and worths, and
// the few lines a search changes repeat their contents many times over.
struct LineResult {
    uint64_t key;     // lineKey of the content; 0 for a slot never filled
    bool hasPoints;   // points filled in: leaves ask for the facts alone
    LineFacts facts;
    LinePoints points;
};

constexpr int kLineCacheBits = 13;  // 8K results of about 216 bytes
LineResult sLineCache[1 << kLineCacheBits];

LineGeometry sGeometry[kLineSlots];
uint64_t sLineKey[kLineSlots];                 // lineKey of each line, kept move by move
uint64_t sPow3[kMaxSide];                      // 3^i
int sLineOf[kDirections][kMaxSide][kMaxSide];  // [d][x][y]: the line index through the cell
int sPosOf[kDirections][kMaxSide][kMaxSide];   // [d][x][y]: the cell's position on it

Board sBoard;                          // the position being searched, moves made in place
int sStones;                           // stones on sBoard's in-play area
LineFacts sFacts[kLineSlots];
LinePoints sPoints[kLineSlots];
int sGrid[2][kMaxSide][kMaxSide];      // point scores for side 1 / side -1 to move
int sEval;                             // evaluate(sBoard)
uint64_t sFiveLines[2][kBitWords];     // lines holding a five point, per side
uint64_t sFourLines[2][kBitWords];     // lines holding an open three, per side

// ---------------------------------------------------------------------------
// Transposition table: exact values and bounds of positions searched to a
// given depth, valid within one search (the width is fixed within it).

enum Bound : uint8_t { kExact, kLower, kUpper };

struct TableEntry {
    uint64_t key;
    int32_t value;
    uint32_t generation;
    int8_t depth;
    uint8_t bound;
    uint8_t moveX, moveY;  // best or cutting move, tried first next time
};

constexpr int kTableBits = 16;  // 64K entries of 24 bytes: few pages to fault in on a first search
TableEntry sTable[1 << kTableBits];
uint32_t sGeneration;
uint64_t sZobrist[kMaxSide][kMaxSide][2];
uint64_t sHash;
long long sNodes;
int sWidth;
constexpr int kMaxDepth = 64;
Coord sKiller[kMaxDepth];  // [depth]: the last move that closed a node's window there

int alphaBeta(int depth, int alpha, int beta);

// Powers of 3 for the line keys, and Zobrist keys from a fixed
// pseudo-random sequence (splitmix64), so hashes are the same on every run.
void initTables()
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

// ---------------------------------------------------------------------------
// Line bookkeeping

void setBit(uint64_t (&bits)[kBitWords], int line, bool on)
{
    const uint64_t mask = 1ULL << (line % 64);
    if (on)
        bits[line / 64] |= mask;
    else
        bits[line / 64] &= ~mask;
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

int readLineCells(const LineGeometry &g, int cells[kMaxSide])
{
    for (int j = 0; j < g.n; j++)
        cells[j] = sBoard[g.x0 + j * g.dx][g.y0 + j * g.dy];
    return g.n;
}

Coord cellAt(int line, int j)
{
    const LineGeometry &g = sGeometry[line];
    return Coord{g.x0 + j * g.dx, g.y0 + j * g.dy};
}

// Digit of a cell value in a line key.
uint64_t keyDigit(int value)
{
    return value == 0 ? 0 : value == 1 ? 1 : 2;
}

// The line's cells as a base-3 number, with its length above them; two lines
// share a key only when they hold the same cells.
uint64_t lineKey(const int cells[], int n)
{
    uint64_t key = 0;
    for (int j = 0; j < n; j++)
        key += keyDigit(cells[j]) * sPow3[n - 1 - j];
    return key | static_cast<uint64_t>(n) << 40;
}

void computeFacts(const int cells[], int n, LineFacts &f)
{
    for (int s = 0; s < 2; s++) {
        const int side = s == 0 ? 1 : -1;
        f.five[s] = fivePointInLine(cells, n, side);
        f.fourCode[s] = fourPointInLine(cells, n, side, f.fourPos[s]);
    }
    f.eval = evaluateLine(cells, n);
}

void computePoints(const int cells[], int n, LinePoints &p)
{
    int swapped[kMaxSide];
    for (int j = 0; j < n; j++)
        swapped[j] = -cells[j];
    scoreLine(cells, n, p.worth[0]);
    scoreLine(swapped, n, p.worth[1]);
}

// The cached result for `line` holding the content `key`, which must be
// what sBoard holds on that line; with its point worths when withPoints is
// set.
const LineResult &lineResultFor(int line, uint64_t key, bool withPoints)
{
    LineResult &r = sLineCache[(key * 0x9e3779b97f4a7c15ULL) >> (64 - kLineCacheBits)];
    const bool known = r.key == key;
    if (known && (r.hasPoints || !withPoints))
        return r;
    int cells[kMaxSide] = {};
    const int n = readLineCells(sGeometry[line], cells);
    if (!known) {
        computeFacts(cells, n, r.facts);
        r.key = key;
        r.hasPoints = false;
    }
    if (withPoints) {
        computePoints(cells, n, r.points);
        r.hasPoints = true;
    }
    return r;
}

// Brings the facts of one line up to date with sBoard after a change at
// position `changed`, and its point worths too when withPoints is set
// (every move does; only the start of a search adds the worths itself).
void refreshLine(int line, int changed, bool withPoints)
{
    const LineResult &r = lineResultFor(line, sLineKey[line], withPoints);
    LineFacts &f = sFacts[line];
    sEval += r.facts.eval - f.eval;
    f = r.facts;
    for (int s = 0; s < 2; s++) {
        setBit(sFiveLines[s], line, f.five[s] >= 0);
        setBit(sFourLines[s], line, f.fourCode[s] != 0);
    }
    const LineGeometry &g = sGeometry[line];
    if (!withPoints || g.n < 5)
        return;
    // A cell takes part in the windows ending up to five cells after it,
    // and those raise cells from four before it to five after it: no other
    // worth can change.
    const int from = max(0, changed - 4), to = min(g.n - 1, changed + 5);
    LinePoints &p = sPoints[line];
    for (int s = 0; s < 2; s++)
        for (int j = from; j <= to; j++) {
            const int change = r.points.worth[s][j] - p.worth[s][j];
            if (change) {
                sGrid[s][g.x0 + j * g.dx][g.y0 + j * g.dy] += change;
                p.worth[s][j] = r.points.worth[s][j];
            }
        }
}

// Every line from scratch, as at the start of a search.
void refreshWholeLine(int line)
{
    LinePoints &p = sPoints[line];
    const LineResult &r = lineResultFor(line, sLineKey[line], true);
    const LineGeometry &g = sGeometry[line];
    sFacts[line] = LineFacts{{-1, -1}, {0, 0}, {{0, 0, 0}, {0, 0, 0}}, 0};
    refreshLine(line, 0, false);
    if (g.n < 5)
        return;
    for (int s = 0; s < 2; s++)
        for (int j = 0; j < g.n; j++) {
            sGrid[s][g.x0 + j * g.dx][g.y0 + j * g.dy] += r.points.worth[s][j];
            p.worth[s][j] = r.points.worth[s][j];
        }
}

// Moves the line keys of the four lines through (x, y) by the change of
// that cell's digit.
void updateKeys(int x, int y, int from, int to)
{
    for (int d = 0; d < kDirections; d++) {
        const int line = sLineOf[d][x][y];
        const uint64_t place = sPow3[sGeometry[line].n - 1 - sPosOf[d][x][y]];
        sLineKey[line] = sLineKey[line] - keyDigit(from) * place + keyDigit(to) * place;
    }
}

void refreshLinesThrough(int x, int y)
{
    for (int d = 0; d < kDirections; d++)
        refreshLine(sLineOf[d][x][y], sPosOf[d][x][y], true);
}

void setUp(const Board &board)
{
    buildGeometry();
    for (auto &column : sBoard)
        for (int &cell : column)
            cell = 0;
    copyBoard(board, sBoard);
    sStones = size * size - countEmpty(sBoard);
    sHash = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (sBoard[x][y] != 0)
                sHash ^= sZobrist[x][y][sideIndex(sBoard[x][y])];
    for (LinePoints &p : sPoints)
        p = LinePoints{};
    for (auto &grid : sGrid)
        for (auto &column : grid)
            for (int &cell : column)
                cell = 0;
    for (int s = 0; s < 2; s++)
        for (int w = 0; w < kBitWords; w++)
            sFiveLines[s][w] = sFourLines[s][w] = 0;
    sEval = 0;
    for (int line = 0; line < kLineSlots; line++) {
        if (sGeometry[line].n > 0) {
            int cells[kMaxSide];
            const int n = readLineCells(sGeometry[line], cells);
            sLineKey[line] = lineKey(cells, n);
            refreshWholeLine(line);
        }
    }
}

void makeMove(Coord c, int side)
{
    updateKeys(c.x, c.y, 0, side);
    sBoard[c.x][c.y] = side;
    sStones++;
    sHash ^= sZobrist[c.x][c.y][sideIndex(side)];
    refreshLinesThrough(c.x, c.y);
}

void unmakeMove(Coord c, int side)
{
    updateKeys(c.x, c.y, side, 0);
    sBoard[c.x][c.y] = 0;
    sStones--;
    sHash ^= sZobrist[c.x][c.y][sideIndex(side)];
    refreshLinesThrough(c.x, c.y);
}

// ---------------------------------------------------------------------------
// The node's questions, answered from the line facts

// searchToFivePoint(sBoard, side, cell)
bool fivePoint(int side, Coord *cell)
{
    const int s = sideIndex(side);
    const int line = firstLine(sFiveLines[s]);
    if (line < 0)
        return false;
    *cell = cellAt(line, sFacts[line].five[s]);
    return true;
}

// searchToFourPoint(sBoard, side, cells)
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

bool anyLine(const uint64_t (&bits)[kBitWords])
{
    for (uint64_t w : bits)
        if (w)
            return true;
    return false;
}

// pickPoint's forced moves: their count, or 0 when nothing is forced.
int forcedCandidates(Coord cand[3])
{
    if (fivePoint(1, cand) || fivePoint(-1, cand))
        return 1;
    if (fourPoint(1, cand))
        return 1;
    return fourPoint(-1, cand);
}

// pickPoint(sBoard, side, width, candidates)
int candidates(int side, Coord cand[kMaxWidth])
{
    const int forced = forcedCandidates(cand);
    if (forced)
        return forced;
    return selectEmptyCells(sGrid[sideIndex(side)], sBoard, sStones, sWidth, cand);
}

// The table's entry for this position, from any depth: its move orders
// the candidates, its value counts only at the same depth.
const TableEntry *probe()
{
    const TableEntry &e = sTable[sHash & ((1u << kTableBits) - 1)];
    if (e.generation != sGeneration || e.key != sHash)
        return nullptr;
    return &e;
}

void store(int depth, int value, Bound bound, Coord move)
{
    TableEntry &e = sTable[sHash & ((1u << kTableBits) - 1)];
    if (e.generation == sGeneration && e.key != sHash && e.depth > depth)
        return;  // keep the other position's entry that saved more work
    e = TableEntry{sHash, value, sGeneration, static_cast<int8_t>(depth), static_cast<uint8_t>(bound),
                   static_cast<uint8_t>(move.x), static_cast<uint8_t>(move.y)};
}

// The forced results every node checks first, or false when none applies.
bool forcedValue(int side, int *value)
{
    const int s = sideIndex(side);
    if (anyLine(sFiveLines[s])) {
        *value = side * kWinScore;  // the side to move completes five
        return true;
    }
    if (anyLine(sFiveLines[1 - s])) {
        *value = -side * kWinScore;  // the other side's five cannot be stopped in time
        return true;
    }
    if (anyLine(sFourLines[s])) {
        *value = side * kWinScore;  // an open three becomes an open four
        return true;
    }
    return false;
}

// Fail-soft alpha-beta: the exact minimax value when it lies strictly inside
// (alpha, beta); otherwise a bound on the far side of the window.
// The value of the leaf that `side` playing `move` leads to, found from the
// four lines through the move without making it: the same forced-move
// questions and evaluation as alphaBeta at depth 0.
int leafValue(Coord move, int side)
{
    uint64_t five[2][kBitWords], four[2][kBitWords];
    for (int s = 0; s < 2; s++)
        for (int w = 0; w < kBitWords; w++) {
            five[s][w] = sFiveLines[s][w];
            four[s][w] = sFourLines[s][w];
        }
    bool newFive[2] = {false, false}, newFour[2] = {false, false};
    int eval = sEval;
    sBoard[move.x][move.y] = side;  // read only if a line result is not cached
    for (int d = 0; d < kDirections; d++) {
        const int line = sLineOf[d][move.x][move.y];
        const uint64_t place = sPow3[sGeometry[line].n - 1 - sPosOf[d][move.x][move.y]];
        const LineResult &r = lineResultFor(line, sLineKey[line] + keyDigit(side) * place, false);
        eval += r.facts.eval - sFacts[line].eval;
        for (int s = 0; s < 2; s++) {
            setBit(five[s], line, false);
            setBit(four[s], line, false);
            newFive[s] = newFive[s] || r.facts.five[s] >= 0;
            newFour[s] = newFour[s] || r.facts.fourCode[s] != 0;
        }
    }
    sBoard[move.x][move.y] = 0;
    const int leafSide = -side, own = sideIndex(leafSide);
    if (newFive[own] || anyLine(five[own]))
        return leafSide * kWinScore;
    if (newFive[1 - own] || anyLine(five[1 - own]))
        return -leafSide * kWinScore;
    if (newFour[own] || anyLine(four[own]))
        return leafSide * kWinScore;
    return eval;
}

// Sorts the candidates by what the position after each would score as a
// leaf, best for `side` first. The order changes how much of the tree the
// bounds cut away, never a node's value. Equal estimates keep their order.
void orderByEstimate(int side, Coord cand[], int num)
{
    int estimate[kMaxWidth];
    for (int i = 0; i < num; i++) {
        const Coord move = cand[i];
        const int e = leafValue(move, side) * side;
        int k = i;
        for (; k > 0 && estimate[k - 1] < e; k--) {
            cand[k] = cand[k - 1];
            estimate[k] = estimate[k - 1];
        }
        cand[k] = move;
        estimate[k] = e;
    }
}

// Nodes this far from the leaves order their candidates by estimate; nearer
// the leaves the sorting costs more than it saves.
constexpr int kOrderDepth = 4;

// The running state of one node's loop over its moves.
struct NodeSearch {
    int side, depth;
    int lo, hi;      // the window, narrowed as moves are searched
    int best;
    Coord bestMove;
};

// Searches one child move of the node; true when the window has closed and
// the remaining moves cannot matter.
bool searchChild(NodeSearch &n, Coord move)
{
    int v = 0;
    if (n.depth == 1) {
        sNodes++;
        v = leafValue(move, n.side);
    } else {
        makeMove(move, n.side);
        v = alphaBeta(n.depth - 1, n.lo, n.hi);
        unmakeMove(move, n.side);
    }
    if (n.side == 1 ? v > n.best : v < n.best) {
        n.best = v;
        n.bestMove = move;
    }
    if (n.side == 1)
        n.lo = max(n.lo, n.best);
    else
        n.hi = min(n.hi, n.best);
    return n.lo >= n.hi;
}

// True when `move` is surely among the node's candidates, without running
// the selection: a forced move, or an empty cell that every tie at its
// score still leaves inside the width.
bool surelyCandidate(int side, Coord move)
{
    if (sBoard[move.x][move.y] != 0)
        return false;
    Coord forced[3];
    const int nf = forcedCandidates(forced);
    if (nf > 0) {
        for (int i = 0; i < nf; i++)
            if (forced[i].x == move.x && forced[i].y == move.y)
                return true;
        return false;
    }
    // Occupied cells score 0, so above 0 the scores alone count.
    const int(&grid)[kMaxSide][kMaxSide] = sGrid[sideIndex(side)];
    const int v = grid[move.x][move.y];
    if (v <= 0)
        return size * size - sStones <= sWidth;
    // Cells outside the in-play area keep 0 in the grid, so the whole array
    // can be counted in one straight loop.
    const int *cell = &grid[0][0];
    int atLeast = 0;
    for (int i = 0; i < kMaxCells; i++)
        atLeast += cell[i] >= v;
    return atLeast <= sWidth;
}

// A move worth trying before the candidates are selected, when one is
// known to be among them: the table's move for this very position (which
// came from its candidates), else the move that last cut at this depth.
bool earlyMove(int side, int depth, const TableEntry *e, Coord *move)
{
    if (e) {
        *move = Coord{e->moveX, e->moveY};
        return true;
    }
    if (sKiller[depth].x >= 0 && surelyCandidate(side, sKiller[depth])) {
        *move = sKiller[depth];
        return true;
    }
    return false;
}

int alphaBeta(int depth, int alpha, int beta)
{
    sNodes++;
    const int side = depth % 2 == 0 ? 1 : -1;
    int value = 0;
    if (forcedValue(side, &value))
        return value;
    if (depth == 0)
        return sEval;

    const TableEntry *e = probe();
    if (e && e->depth == depth &&
        (e->bound == kExact || (e->bound == kLower && e->value >= beta) || (e->bound == kUpper && e->value <= alpha)))
        return e->value;

    NodeSearch n{side, depth, alpha, beta, side == 1 ? -kInfinity : kInfinity, Coord{-1, -1}};
    // A move that cuts before the selection saves the node its costliest
    // step.
    Coord early{-1, -1};  // stays off the board unless searched early
    bool closed = earlyMove(side, depth, e, &early) && searchChild(n, early);
    if (!closed) {
        Coord cand[kMaxWidth];
        const int num = candidates(side, cand);
        if (num == 0)
            return 0;  // no empty cell: a draw
        if (depth >= kOrderDepth)
            orderByEstimate(side, cand, num);
        for (int i = 0; i < num && !closed; i++)
            if (cand[i].x != early.x || cand[i].y != early.y)
                closed = searchChild(n, cand[i]);
    }
    if (closed)
        sKiller[depth] = n.bestMove;
    const Bound bound = n.best <= alpha ? kUpper : n.best >= beta ? kLower : kExact;
    store(depth, n.best, bound, n.bestMove);
    return n.best;
}

// The root's candidates in their own order: the first one with the best
// value is the move. Each later candidate only has to show whether it beats
// the best so far; when it does, the value it returns is exact.
int searchRoot(int depth, const Coord cand[], int num, int *x, int *y)
{
    int value = 0;
    for (int i = 0; i < num; i++) {
        makeMove(cand[i], 1);
        const int v = i == 0 ? alphaBeta(depth - 1, -kInfinity, kInfinity) : alphaBeta(depth - 1, value, kInfinity);
        unmakeMove(cand[i], 1);
        if (i == 0 || v > value) {
            value = v;
            *x = cand[i].x;
            *y = cand[i].y;
        }
    }
    return value;
}

}  // namespace

void warmUpSearch()
{
    // Zero is the empty state of both tables; writing it faults their pages
    // in now rather than during the first search.
    memset(static_cast<void *>(sTable), 0, sizeof sTable);
    memset(static_cast<void *>(sLineCache), 0, sizeof sLineCache);
}

// Starts a new search of `board`: fresh table generation, no killers.
static void beginSearch(const Board &board, int width)
{
    static bool tablesReady = false;
    if (!tablesReady) {
        initTables();
        tablesReady = true;
    }
    sGeneration++;
    sWidth = width;
    for (Coord &k : sKiller)
        k = Coord{-1, -1};
    sNodes = 1;
    setUp(board);
}

int fastSearch(const Board &board, int *x, int *y, int depth, int width, SearchStats *stats)
{
    assert(depth >= 0 && depth % 2 == 0 && depth < kMaxDepth);
    assert(width >= 1 && width <= kMaxWidth);
    beginSearch(board, width);

    // The root asks the same questions in the same order, and a forced
    // result names its cell.
    int value = 0;
    Coord cell{0, 0};
    if (fivePoint(1, &cell) || fivePoint(-1, &cell) || fourPoint(1, &cell)) {
        forcedValue(1, &value);
        *x = cell.x;
        *y = cell.y;
    } else if (depth == 0) {
        value = sEval;
    } else {
        Coord cand[kMaxWidth];
        const int num = candidates(1, cand);
        value = searchRoot(depth, cand, num, x, y);
    }
    if (stats)
        stats->nodes = sNodes;
    return value;
}

void searchBegin(const Board &board, int width)
{
    assert(width >= 1 && width <= kMaxWidth);
    beginSearch(board, width);
}

void searchMakeMove(Coord move, int side)
{
    assert(inBoard(move.x, move.y) && sBoard[move.x][move.y] == 0);
    makeMove(move, side);
}

void searchUnmakeMove(Coord move, int side)
{
    assert(inBoard(move.x, move.y) && sBoard[move.x][move.y] == side);
    unmakeMove(move, side);
}

int searchValue(int depth, int alpha, int beta)
{
    assert(depth >= 0 && depth < kMaxDepth);
    return alphaBeta(depth, alpha, beta);
}

int searchCandidates(int side, Coord cand[kMaxWidth])
{
    return candidates(side, cand);
}

long long searchNodeCount()
{
    return sNodes;
}

// Compares every incremental structure with what the board-wide functions
// compute from scratch on the same position; returns how many differ.
static int auditState()
{
    int differences = 0;
    for (int side : {1, -1}) {
        Coord kept{-1, -1}, fresh{-1, -1};
        const bool a = fivePoint(side, &kept);
        const bool b = searchToFivePoint(sBoard, side, &fresh) != 0;
        differences += a != b || (a && (kept.x != fresh.x || kept.y != fresh.y));
        Coord keptFour[3], freshFour[3];
        const int ka = fourPoint(side, keptFour);
        const int kb = searchToFourPoint(sBoard, side, freshFour);
        differences += ka != kb;
        for (int i = 0; i < ka && ka == kb; i++)
            differences += keptFour[i].x != freshFour[i].x || keptFour[i].y != freshFour[i].y;

        Coord keptCand[kMaxWidth], freshCand[kMaxWidth];
        const int ca = candidates(side, keptCand);
        const int cb = pickPoint(sBoard, side, sWidth, freshCand);
        differences += ca != cb;
        for (int i = 0; i < ca && ca == cb; i++)
            differences += keptCand[i].x != freshCand[i].x || keptCand[i].y != freshCand[i].y;
    }
    differences += sEval != evaluate(sBoard);

    Board reverted;
    revertBoard(sBoard, reverted);
    int grid[kMaxSide][kMaxSide];
    for (int s = 0; s < 2; s++) {
        scorePoints(s == 0 ? sBoard : reverted, grid);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++)
                differences += grid[x][y] != sGrid[s][x][y];
    }
    uint64_t hash = 0;
    int stones = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (sBoard[x][y] != 0) {
                hash ^= sZobrist[x][y][sideIndex(sBoard[x][y])];
                stones++;
            }
    differences += hash != sHash;
    differences += stones != sStones;
    return differences;
}

int auditIncrementalState(const Board &board, const Coord moves[], int moveNum, int width)
{
    beginSearch(board, width);
    int differences = auditState();
    int side = 1;
    for (int i = 0; i < moveNum; i++, side = -side) {
        makeMove(moves[i], side);
        differences += auditState();
    }
    for (int i = moveNum - 1; i >= 0; i--) {
        side = -side;
        unmakeMove(moves[i], side);
        differences += auditState();
    }
    return differences;
}

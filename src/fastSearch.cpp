// The move commands' search: alpha-beta with a transposition table over the
// kept position (position.h) and its node candidates. The bounds and the table skip
// only subtrees that cannot change the root's result, so the move and the
// score are minMaxSearch's; the move ordering here decides how much is
// skipped, never what is found.
#include "fastSearch.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "nodeCandidates.h"
#include "pickPoint.h"
#include "position.h"
#include "search.h"

namespace {

// Every value a node sees is a forced result (+-kWinScore) or a leaf's
// evaluation, which stays within kLeafEvalBound, well inside +-kWinScore
// (settings.h gives the reasons). So every value lies strictly inside
// +-kInfinity, the root's window is wide enough for exact values, and a
// node's first move would beat its starting best; a node takes its first
// move as the best by construction all the same, so that the move it
// stores in the table is always one of its candidates.
constexpr int kInfinity = kFullWindow;
constexpr int kMaxDepth = 64;

// ---------------------------------------------------------------------------
// Transposition table: exact values and bounds of positions searched to a
// given depth, valid within one search (the width is fixed within it).

enum Bound : uint8_t { kExact, kLower, kUpper };

// 16 bytes, four to a cache line. The key is the position's hash mixed with
// the search's generation, so an entry of an earlier search (another board,
// width or size) never matches; the generation's low bits beside the bound
// serve the replacement rule alone.
struct TableEntry {
    uint64_t key;
    int32_t value;
    int8_t depth;
    uint8_t boundAge;      // the Bound in the low 2 bits, the generation's low 6 bits above
    uint8_t moveX, moveY;  // the best or cutting move, an empty cell of the position
};
static_assert(sizeof(TableEntry) == 16, "four entries to a cache line");

constexpr int kTableBits = 16;  // 64K entries: 1 MB, few pages to fault in on a first search
alignas(64) TableEntry sTable[1 << kTableBits];
uint32_t sGeneration;
uint64_t sGenerationKey;  // mixed into every key of this search
long long sNodes;
int sWidth;
Coord sKiller[kMaxDepth];  // [depth]: the last move that closed a node's window there, or {-1, -1}
// [side index][x][y]: how much closing windows each move has done in this
// search, depth squared per node it closed, counted from two plies above
// the leaves (below that a cut says little about the move).
int64_t sHistory[2][kMaxSide][kMaxSide];
constexpr int kHistoryDepth = 2;

// The slot of the position with hash `hash` in this search.
TableEntry &tableSlot(uint64_t hash)
{
    return sTable[(hash ^ sGenerationKey) & ((1u << kTableBits) - 1)];
}

int boundOf(const TableEntry &e)
{
    return e.boundAge & 3;
}

uint8_t ageBits()
{
    return static_cast<uint8_t>((sGeneration & 0x3f) << 2);
}

int alphaBeta(int depth, int alpha, int beta);

// The table's entry for the position, from any depth: its move orders the
// candidates, its value counts only at the same depth. Null when there is
// none from this search.
const TableEntry *probe()
{
    const uint64_t hash = gSearchPosition.hash;
    const TableEntry &e = tableSlot(hash);
    return e.key == (hash ^ sGenerationKey) ? &e : nullptr;
}

// Records the position's value at `depth` with its bound and the move that
// gave it, which must be one of the position's candidates (so an empty
// cell).
void store(int depth, int value, Bound bound, Coord move)
{
    assert(inBoard(move.x, move.y) && gSearchPosition.board[move.x][move.y] == 0);
    const uint64_t key = gSearchPosition.hash ^ sGenerationKey;
    TableEntry &e = tableSlot(gSearchPosition.hash);
    if (e.key != key && (e.boundAge & ~3) == ageBits() && e.depth > depth)
        return;  // keep another position's entry of this search that saved more work
    e = TableEntry{key, value, static_cast<int8_t>(depth), static_cast<uint8_t>(bound | ageBits()),
                   static_cast<uint8_t>(move.x), static_cast<uint8_t>(move.y)};
}

// ---------------------------------------------------------------------------
// Move ordering

// Sorts the candidates by what the position after each would score as a
// leaf, best for `side` first; equal estimates (common where the stones
// are few and the board symmetric) put the move with more history first,
// and otherwise keep their order.
void orderByEstimate(int side, Coord cand[], int num)
{
    const int64_t(&history)[kMaxSide][kMaxSide] = sHistory[sideIndex(side)];
    int estimate[kMaxWidth];
    int64_t done[kMaxWidth];
    for (int i = 0; i < num; i++) {
        const Coord move = cand[i];
        const int e = leafValue(move, side) * side;
        const int64_t h = history[move.x][move.y];
        int k = i;
        for (; k > 0 && (estimate[k - 1] < e || (estimate[k - 1] == e && done[k - 1] < h)); k--) {
            cand[k] = cand[k - 1];
            estimate[k] = estimate[k - 1];
            done[k] = done[k - 1];
        }
        cand[k] = move;
        estimate[k] = e;
        done[k] = h;
    }
}

// Nodes this far from the leaves order their candidates by estimate; nearer
// the leaves the sorting costs more than it saves.
constexpr int kOrderDepth = 3;

// ---------------------------------------------------------------------------
// The search

// The running state of one node's loop over its moves.
struct NodeSearch {
    int side, depth;
    int lo, hi;     // the window, narrowed as moves are searched
    int searched;   // moves searched so far
    int best;       // the best value so far, from side 1; set by the first move
    Coord bestMove;
};

// The value of the child position just played, inside the node's window.
// After the first move, a move is first only asked whether it beats the
// best so far (a window one wide at the near edge); the full window is
// searched only when it does.
int childValue(const NodeSearch &n, int depth)
{
    if (n.searched == 0 || n.hi - n.lo <= 1)
        return alphaBeta(depth, n.lo, n.hi);
    const int v = n.side == 1 ? alphaBeta(depth, n.lo, n.lo + 1) : alphaBeta(depth, n.hi - 1, n.hi);
    // Outside (lo, hi) the bound already answers for the full window.
    return v > n.lo && v < n.hi ? alphaBeta(depth, n.lo, n.hi) : v;
}

// Searches one child move of the node; true when the window has closed and
// the remaining moves cannot matter.
bool searchChild(NodeSearch &n, Coord move)
{
    int v = 0;
    if (n.depth == 1) {
        sNodes++;
        v = leafValue(move, n.side);
    } else {
        // The child's table entry loads while the move's lines are brought
        // up to date.
        __builtin_prefetch(&tableSlot(hashAfter(move, n.side)));
        // A child one ply above the leaves selects only its own side's
        // candidates and plays nothing.
        playMove(move, n.side, n.depth > 2 ? kBothGrids : kNextGridOnDemand);
        v = childValue(n, n.depth - 1);
        takeBackMove(move, n.side);
    }
    // The first move always becomes the best, whatever its value, so a node
    // that searched a move always has a best move to store.
    if (n.searched++ == 0 || (n.side == 1 ? v > n.best : v < n.best)) {
        n.best = v;
        n.bestMove = move;
    }
    if (n.side == 1)
        n.lo = max(n.lo, n.best);
    else
        n.hi = min(n.hi, n.best);
    // No value passes a win, and a later move that only ties it cannot
    // replace the first: the node's value is settled and exact.
    return n.lo >= n.hi || n.best == n.side * kWinScore;
}

bool isTried(Coord move, const Coord tried[], int triedNum)
{
    for (int i = 0; i < triedNum; i++)
        if (tried[i].x == move.x && tried[i].y == move.y)
            return true;
    return false;
}

// Searches the moves not yet tried, best estimate first far from the
// leaves; true when the window has closed.
bool searchMoves(NodeSearch &n, Coord moves[], int num, const Coord tried[], int triedNum)
{
    if (n.depth >= kOrderDepth)
        orderByEstimate(n.side, moves, num);
    for (int i = 0; i < num; i++) {
        if (i + 1 < num)
            prefetchMove(moves[i + 1], n.side);
        if (!isTried(moves[i], tried, triedNum) && searchChild(n, moves[i]))
            return true;
    }
    return false;
}

// Fail-soft alpha-beta over the position with `depth` plies left (side 1 to
// move when depth is even), from side 1: the exact minimax value when it
// lies strictly inside (alpha, beta); otherwise a bound on the far side of
// the window (at most alpha, or at least beta). Counts the node and the
// leaves it evaluates in sNodes. The position is unchanged on return.
int alphaBeta(int depth, int alpha, int beta)
{
    // Step 1. The side to move follows from the parity of the depth; the
    // forced results and the leaf are minMaxSearch's steps 2 to 5.
    sNodes++;
    const int side = depth % 2 == 0 ? 1 : -1;
    int value = 0;
    if (forcedValue(side, &value))
        return value;
    if (depth == 0)
        return gSearchPosition.eval;

    // Step 2. A value from the table at this depth that settles the window.
    const TableEntry *e = probe();
    if (e && e->depth == depth &&
        (boundOf(*e) == kExact || (boundOf(*e) == kLower && e->value >= beta) ||
         (boundOf(*e) == kUpper && e->value <= alpha)))
        return e->value;

    // Step 3. The table's move for this very position, which came from its
    // candidates: when it cuts, the node is spared the selection.
    NodeSearch n{side, depth, alpha, beta, 0, 0, Coord{-1, -1}};
    Coord tried[2];  // moves already searched: the table's and the killer
    int triedNum = 0;
    bool closed = false;
    if (e) {
        tried[triedNum++] = Coord{e->moveX, e->moveY};
        // store() takes only a searched candidate, never an empty move.
        assert(inBoard(tried[0].x, tried[0].y) && gSearchPosition.board[tried[0].x][tried[0].y] == 0);
        closed = searchChild(n, tried[0]);
    }

    // Step 4. The move that last cut at this depth, when a count shows it
    // is a candidate here: cheaper than ranking the cells.
    const Coord killer = sKiller[depth];
    if (!closed && killer.x >= 0 && !isTried(killer, tried, triedNum) && surelyCandidate(side, sWidth, killer)) {
        tried[triedNum++] = killer;
        closed = searchChild(n, killer);
    }

    // Step 5. The candidates known without the selection's tie order, best
    // estimate first far from the leaves; the tied ones last.
    if (!closed) {
        NodeCandidates c;
        startCandidates(side, sWidth, &c);
        if (c.sureNum + c.tied == 0)
            return 0;  // no empty cell: a draw
        closed = searchMoves(n, c.sure, c.sureNum, tried, triedNum);
        if (!closed && c.tied > 0) {
            Coord rest[kMaxWidth];
            const int num = finishCandidates(c, rest);
            closed = searchMoves(n, rest, num, tried, triedNum);
        }
    }

    // Step 6. Remember the result and the move that gave it.
    if (closed && depth >= kHistoryDepth)
        sHistory[sideIndex(side)][n.bestMove.x][n.bestMove.y] += depth * depth;
    if (closed)
        sKiller[depth] = n.bestMove;
    const Bound bound = n.best <= alpha ? kUpper : n.best >= beta ? kLower : kExact;
    store(depth, n.best, bound, n.bestMove);
    return n.best;
}

// The root's candidates in their own order: the first one with the best
// value is the move, written to *x, *y; returns its value. Each later
// candidate only has to show whether it beats the best so far; when it
// does, the value it returns is exact.
int searchRoot(int depth, const Coord cand[], int num, int *x, int *y)
{
    int value = 0;
    for (int i = 0; i < num; i++) {
        playMove(cand[i], 1);
        int v = 0;
        if (i == 0) {
            v = alphaBeta(depth - 1, -kInfinity, kInfinity);
        } else {
            v = alphaBeta(depth - 1, value, value + 1);
            if (v > value)
                v = alphaBeta(depth - 1, value, kInfinity);
        }
        takeBackMove(cand[i], 1);
        if (i == 0 || v > value) {
            value = v;
            *x = cand[i].x;
            *y = cand[i].y;
        }
        if (value == kWinScore)
            break;  // nothing later can beat a win, and ties keep the first
    }
    return value;
}

// Starts a new search of `board` with candidates of `width`: a fresh table
// generation, no killers or history, the root counted.
void beginSearch(const Board &board, int width)
{
    sGeneration++;
    // The replacement rule tells this search's entries by the generation's
    // low six bits, which come round again every 64 searches: an entry that
    // old would pass for this search's and keep its slot. Emptying the
    // table then keeps the node counts free of earlier searches.
    if ((sGeneration & 0x3f) == 0)
        memset(static_cast<void *>(sTable), 0, sizeof sTable);
    // The generation mixed by a generator of its own: were these keys drawn
    // from the Zobrist keys' sequence, an entry of one search could match a
    // position of the next with one stone moved.
    uint64_t z = (sGeneration + 0x14057b7ef767814fULL) * 0x5851f42d4c957f2dULL;
    z = (z ^ (z >> 29)) * 0xd6e8feb86659fd93ULL;
    z = (z ^ (z >> 32)) * 0xd6e8feb86659fd93ULL;
    sGenerationKey = z ^ (z >> 32);
    sWidth = width;
    for (Coord &killer : sKiller)
        killer = Coord{-1, -1};
    memset(sHistory, 0, sizeof sHistory);
    sNodes = 1;
    setUpPosition(board);
    resetCellPools();
}

}  // namespace

void warmUpSearch()
{
    // Zero is the empty state of the table; writing it faults its pages in
    // now rather than during the first search.
    memset(static_cast<void *>(sTable), 0, sizeof sTable);
    warmUpLineCache();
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
        value = gSearchPosition.eval;
    } else {
        Coord cand[kMaxWidth];
        const int num = candidates(1, width, cand);
        value = searchRoot(depth, cand, num, x, y);
    }
    if (stats)
        stats->nodes = sNodes;
    return value;
}

// ---------------------------------------------------------------------------
// The search session

void searchBegin(const Board &board, int width)
{
    assert(width >= 1 && width <= kMaxWidth);
    beginSearch(board, width);
}

void searchMakeMove(Coord move, int side)
{
    assert(inBoard(move.x, move.y) && gSearchPosition.board[move.x][move.y] == 0);
    playMove(move, side);
}

void searchUnmakeMove(Coord move, int side)
{
    assert(inBoard(move.x, move.y) && gSearchPosition.board[move.x][move.y] == side);
    takeBackMove(move, side);
}

int searchValue(int depth, int alpha, int beta)
{
    assert(depth >= 0 && depth < kMaxDepth);
    return alphaBeta(depth, alpha, beta);
}

int searchCandidates(int side, Coord cand[kMaxWidth])
{
    return candidates(side, sWidth, cand);
}

long long searchNodeCount()
{
    return sNodes;
}

// The audit of every part the session keeps: the kept position (with the
// line cache's results for its lines) and the node candidates (with the
// selection they rank by).
static int auditSession(int width)
{
    return auditKeptPosition() + auditCandidates(width);
}

int auditIncrementalState(const Board &board, const Coord moves[], int moveNum, int width)
{
    beginSearch(board, width);
    int differences = auditSession(width);
    int side = 1;
    for (int i = 0; i < moveNum; i++, side = -side) {
        playMove(moves[i], side);
        differences += auditSession(width);
    }
    for (int i = moveNum - 1; i >= 0; i--) {
        side = -side;
        takeBackMove(moves[i], side);
        differences += auditSession(width);
    }
    return differences;
}

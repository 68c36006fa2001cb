// Ostrel Strong's think: the quick threat checks at the root, a win by
// fours if there is one, else the search within the time plan.
#include <cstring>

#include "strong/clock.h"
#include "strong/context.h"
#include "strong/evalParams.h"
#include "strong/movePick.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong/vct.h"


// What each stage of one think may spend: node budgets (0 for none) and
// deadlines on clockNowMs() (kNoDeadline for none).
struct StageLimits {
    long long vcfNodes, vctNodes, defenceNodes;
    long long vcfBy, vctBy, theirVctBy, defenceBy, hardBy;
    bool search; // whether the main search runs at all
};

static long long shareOf(long long startMs, long long hardMs, int percent)
{
    return startMs + hardMs * percent / 100;
}

static StageLimits stageLimits(bool fixed, long long startMs, const TimePlan &plan)
{
    if (fixed)
        return StageLimits{kRootVcfNodes, kRootVctNodes, kRootVctNodes / kDefenceShare, kNoDeadline,
                           kNoDeadline,   kNoDeadline,   kNoDeadline,                   kNoDeadline, true};
    if (plan.hardMs <= 0)
        return StageLimits{kQuickVcfNodes, 0, 0, kNoDeadline, startMs, startMs, startMs, startMs, false};
    return StageLimits{kRootVcfNodes,
                       kMaxVctNodes,
                       kMaxVctNodes / kDefenceShare,
                       shareOf(startMs, plan.hardMs, kVcfSharePercent),
                       shareOf(startMs, plan.hardMs, kVctSharePercent),
                       shareOf(startMs, plan.hardMs, kTheirVctSharePercent),
                       shareOf(startMs, plan.hardMs, kDefenceSharePercent),
                       startMs + plan.hardMs,
                       true};
}

// A generous count of the nodes a millisecond of search visits, to fit the
// table to what a think can fill.
constexpr long long kNodesPerMs = 1000;

// The engine's footprint outside the transposition table: code, stacks,
// the shape, threat-search and position tables, the C++ runtime; measured
// as the peak resident set of a think with the smallest table.
constexpr long long kStrongFixedMemory = 12LL << 20;
// The share of the rest of the budget the table takes: the system rounds
// every allocation up to whole pages and the manager may count a little of
// what the engine cannot see.
constexpr long long kTableSharePercent = 90;
static_assert(kStrongMinMemory > kStrongFixedMemory, "the minimum leaves room for a table");

// The engine's own: the move commands, the tools and the page think in it.
static SearchContext sContext;

SearchContext *strongDefaultContext()
{
    return &sContext;
}

void strongNewGame()
{
    strongNewGameIn(&sContext);
}

void strongNewGameIn(SearchContext *ctx)
{
    shapesInit();
    searchClear(ctx);
    clockNewGame(ctx);
}

void strongReleaseContext(SearchContext *ctx)
{
    searchFreeMemory(ctx);
}

static void answer(StrongResult *result, int cell, int score)
{
    result->move = Coord{cellX(cell), cellY(cell)};
    result->score = score;
    if (result->pvLength == 0) {
        result->pv[0] = result->move;
        result->pvLength = 1;
    }
}

static void copyLine(StrongResult *result, const int *cells, int length)
{
    result->pvLength = length < kStrongMaxPv ? length : kStrongMaxPv;
    for (int i = 0; i < result->pvLength; i++)
        result->pv[i] = Coord{cellX(cells[i]), cellY(cells[i])};
}

// The moves that need no search: a five, the block of the other side's
// five, a win by fours, a win by threats. Returns the cell or kNoCell.
static int quickAnswer(SearchContext *ctx, Position *pos, const StageLimits &stages, StrongResult *result)
{
    const int us = pos->sideToMove;
    if (pos->threatCount[us][kThreatFive]) {
        result->score = kMate - 1;
        return findThreat(*pos, us, kThreatFive);
    }
    if (pos->threatCount[us ^ 1][kThreatFive]) {
        result->score = pos->threatCount[us ^ 1][kThreatFive] >= 2 ? -(kMate - 2) : 0;
        return findThreat(*pos, us ^ 1, kThreatFive);
    }
    VcfLine line;
    if (vcfSolve(ctx, pos, kRootVcfFours, stages.vcfNodes, &line, &result->nodes, stages.vcfBy)) {
        result->score = kMate - line.length;
        copyLine(result, line.cells, line.length);
        return line.cells[0];
    }
    int first = kNoCell;
    if (stages.search &&
        vctSolve(ctx, pos, kRootVctThreats, stages.vctNodes, &first, &result->nodes, stages.vctBy)) {
        result->score = kVctWinScore;
        return first;
    }
    return kNoCell;
}

// Whether the other side, given the move, wins by threats.
static bool theyWinByThreats(SearchContext *ctx, Position *pos, long long maxNodes, long long deadlineMs,
                             long long *nodes)
{
    pos->sideToMove ^= 1;
    const bool win = vctSolve(ctx, pos, kRootVctThreats, maxNodes, nullptr, nodes, deadlineMs);
    pos->sideToMove ^= 1;
    return win;
}

// The time a candidate's check may take: an equal part of what is left of
// the stage for the candidates still to check.
static long long candidateDeadline(long long stageBy, int left)
{
    if (stageBy == kNoDeadline)
        return kNoDeadline;
    const long long now = clockNowMs();
    return stageBy <= now ? now : now + (stageBy - now) / left;
}

// When the other side threatens a win by threats, the root keeps only the
// best-ordered candidates after which it no longer does; false when there
// is no threat or no candidate stops it (the search then chooses freely).
// A check cut short proves nothing, so its candidate stays.
static bool markDefences(SearchContext *ctx, Position *pos, const StageLimits &stages, bool *allowed,
                         long long *nodes)
{
    if (!theyWinByThreats(ctx, pos, stages.vctNodes, stages.theirVctBy, nodes))
        return false;
    MovePick pick;
    pickStart(&pick, *pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    int kept = 0;
    for (int i = 0, cell; i < kDefenceCandidates && (cell = pickNext(&pick)) != kNoCell; i++) {
        // Out of time, the candidates left unchecked stay, as a check cut
        // short would leave them.
        if (deadlinePassed(stages.defenceBy)) {
            allowed[cell] = true;
            kept++;
            continue;
        }
        const long long by = candidateDeadline(stages.defenceBy, kDefenceCandidates - i);
        positionMake(pos, cell);
        // Our four must be answered first: the threat search starts with it.
        const bool lost = vctSolve(ctx, pos, kRootVctThreats, stages.defenceNodes, nullptr, nodes, by);
        positionUndo(pos);
        allowed[cell] = !lost;
        kept += !lost;
    }
    return kept > 0;
}

static void markForbidden(SearchContext *ctx)
{
    const Position &root = ctx->root;
    std::memset(ctx->rootForbidden, 0, sizeof(ctx->rootForbidden));
    for (int i = 0; i < root.cellCount; i++)
        ctx->rootForbidden[root.cells[i]] = positionForbidden(root, root.cells[i]);
}

static void markExcluded(SearchContext *ctx, const CellMask *excluded)
{
    ctx->excluding = excluded != nullptr;
    if (!ctx->excluding)
        return;
    std::memset(ctx->excluded, 0, sizeof(ctx->excluded));
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            ctx->excluded[cellOf(x, y)] = (*excluded)[x][y];
}

// Whether the root may not play `cell`: renju's black's forbidden cells and
// those left out by the caller.
static bool rootRefuses(const SearchContext *ctx, int cell, bool renjuBlack)
{
    return (renjuBlack && ctx->rootForbidden[cell]) || (ctx->excluding && ctx->excluded[cell]);
}

// With cells left out, the search's shortcuts at the root (a five, a
// straight four to make) may name a left-out cell, or no cell at all: such
// a win on a cell the root may play is answered here instead. Returns the
// cell or kNoCell.
static int allowedWin(const SearchContext *ctx, const Position &pos, bool renjuBlack, StrongResult *result)
{
    const int us = pos.sideToMove;
    const int plies[2] = {1, 3};
    const int least[2] = {kThreatFive, threatLevel(pos) < 2 ? kThreatFourFour : kThreats};
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < pos.cellCount; i++) {
            const int c = pos.cells[i];
            if (pos.stone[c] == kCellEmpty && pos.threat[us][c] >= least[k] && !rootRefuses(ctx, c, renjuBlack)) {
                result->score = kMate - plies[k];
                return c;
            }
        }
    return kNoCell;
}

// The best-ordered move that is not forbidden, else the first such empty
// cell; kNoCell when every empty cell is forbidden.
static int firstLegal(const SearchContext *ctx, const Position &pos)
{
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    for (int cell; (cell = pickNext(&pick)) != kNoCell;)
        if (!ctx->rootForbidden[cell])
            return cell;
    for (int i = 0; i < pos.cellCount; i++) {
        const int c = pos.cells[i];
        if (pos.stone[c] == kCellEmpty && !ctx->rootForbidden[c])
            return c;
    }
    return kNoCell;
}

// The memory a think's tables are sized from: the manager's budget, the
// default when there is none, never below the working minimum.
static long long memoryBudget(long long memoryBytes)
{
    const long long budget = memoryBytes > 0 ? memoryBytes : kStrongDefaultMemory;
    return budget < kStrongMinMemory ? kStrongMinMemory : budget;
}

// Sizes every table from the budget: what the engine holds outside the
// transposition table is a fixed footprint, and the table takes what is
// left of the budget less a reserve for what the system rounds up.
static void sizeTables(SearchContext *ctx, long long memoryBytes)
{
    const long long budget = memoryBudget(memoryBytes);
    searchSetMemory(ctx, (budget - kStrongFixedMemory) / 100 * kTableSharePercent);
}

// The first move in the picker's order the root allows, else the picker's
// first: the answer when the search had no time to finish a move.
static int firstAllowed(const Position &pos, const bool *rootMoves)
{
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    const int first = pickNext(&pick);
    if (!rootMoves)
        return first;
    for (int cell = first; cell != kNoCell; cell = pickNext(&pick))
        if (rootMoves[cell])
            return cell;
    return first;
}

// The root's moves once the defences and renju's legal moves are marked;
// null when the search may play any move.
static const bool *rootMovesOf(const SearchContext *ctx, const Position &pos, bool defend, bool renjuBlack,
                               bool *allowed)
{
    if (!renjuBlack && !ctx->excluding)
        return defend ? allowed : nullptr;
    // Renju's black searches only its legal moves at the root, by the
    // same full check the search asks of the cells its position flags.
    bool any = false;
    for (int i = 0; i < pos.cellCount; i++) {
        const int c = pos.cells[i];
        allowed[c] = (defend ? allowed[c] : true) && !rootRefuses(ctx, c, renjuBlack);
        any = any || (allowed[c] && pos.stone[c] == kCellEmpty);
    }
    if (any || !ctx->excluding || !defend)
        return any ? allowed : nullptr;
    // Every defence is left out: the other moves outside the mask, though
    // the threat stands.
    return rootMovesOf(ctx, pos, false, renjuBlack, allowed);
}

// No quick answer: the defences, then the search within the plan. Returns
// the move, with its score and line in `result`.
static int searchAnswer(SearchContext *ctx, const StrongLimits &limits, bool fixed, bool renjuBlack, long long start,
                        const TimePlan &plan, const StageLimits &stages, StrongResult *result)
{
    Position *root = &ctx->root;
    bool *allowed = ctx->rootAllowed;
    std::memset(allowed, 0, sizeof(ctx->rootAllowed));
    const bool defend = kDefendThreats && stages.search && markDefences(ctx, root, stages, allowed, &result->nodes);
    const bool *rootMoves = rootMovesOf(ctx, *root, defend, renjuBlack, allowed);
    SearchOutcome outcome;
    outcome.move = kNoCell;
    if (stages.search && !deadlinePassed(stages.hardBy)) {
        const SearchLimits searchLimits{start,           plan.softMs,     plan.hardMs, !fixed,
                                        limits.maxDepth, limits.maxNodes, rootMoves,   ctx->excluding};
        searchFitTable(ctx, fixed ? limits.maxNodes : plan.hardMs * kNodesPerMs);
        searchRun(ctx, root, searchLimits, &outcome);
        result->nodes += outcome.nodes;
        result->depth = outcome.depth;
        result->selDepth = outcome.selDepth;
    }
    if (outcome.move == kNoCell)
        return firstAllowed(*root, rootMoves);
    result->score = outcome.score;
    copyLine(result, outcome.pv, outcome.pvLength);
    return outcome.move;
}

void strongInfoSet(const char *key)
{
    strongInfoSetIn(&sContext, key);
}

void strongInfoSetIn(SearchContext *ctx, const char *key)
{
    if (std::strcmp(key, "time_left") == 0)
        clockTimeLeftArrived(ctx);
}

void strongThink(const Board &board, const StrongLimits &limits, StrongResult *result)
{
    strongThinkExcludingIn(&sContext, board, limits, nullptr, result);
}

void strongThinkIn(SearchContext *ctx, const Board &board, const StrongLimits &limits, StrongResult *result)
{
    strongThinkExcludingIn(ctx, board, limits, nullptr, result);
}

bool strongUncountedWin(int score)
{
    return score == kVctWinScore;
}

void strongThinkExcluding(const Board &board, const StrongLimits &limits, const CellMask *excluded,
                          StrongResult *result)
{
    strongThinkExcludingIn(&sContext, board, limits, excluded, result);
}

void strongThinkExcludingIn(SearchContext *ctx, const Board &board, const StrongLimits &limits,
                            const CellMask *excluded, StrongResult *result)
{
    const long long start = clockNowMs();
    std::memset(result, 0, sizeof(*result));
    shapesInit();
    const bool fixed = (limits.maxDepth > 0 || limits.maxNodes > 0) && limits.turnMs < 0;
    // The table is kept over a game's moves unless the memory limit changes;
    // a think under depth or node limits starts from an empty one, so that
    // its result depends on the position alone.
    SearchTable *table = &ctx->table;
    if (fixed || !table->sized || limits.memoryBytes != table->sizedFor) {
        sizeTables(ctx, limits.memoryBytes);
        table->sizedFor = limits.memoryBytes;
        table->sized = true;
    }
    vcfClear(ctx);
    vctClear(ctx);
    Position *root = &ctx->root;
    const bool renjuBlack = positionSetUnderRule(root, board, size, limits.rule, &ctx->forbiddenCache);
    if (renjuBlack)
        markForbidden(ctx);
    int stones = 0;
    for (int i = 0; i < root->cellCount; i++)
        stones += root->stone[root->cells[i]] != kCellEmpty;
    const TimePlan plan = planTime(ctx, limits, stones, root->cellCount);
    const StageLimits stages = stageLimits(fixed, start, plan);
    markExcluded(ctx, excluded);
    int cell = quickAnswer(ctx, root, stages, result);
    if (cell != kNoCell && rootRefuses(ctx, cell, renjuBlack)) {
        cell = kNoCell;
        result->score = 0;
        result->pvLength = 0;
    }
    if (cell == kNoCell && ctx->excluding)
        cell = allowedWin(ctx, *root, renjuBlack, result);
    if (cell == kNoCell)
        cell = searchAnswer(ctx, limits, fixed, renjuBlack, start, plan, stages, result);
    // The picker is left empty when renju's black can stop a five only on
    // forbidden cells: black still moves, on a legal cell if it has one.
    if (renjuBlack && (cell == kNoCell || ctx->rootForbidden[cell])) {
        const int legal = firstLegal(ctx, *root);
        cell = legal != kNoCell ? legal : cell;
    }
    // Otherwise every empty cell lies next to a stone or on an empty board,
    // so the picker always has a move; this only guards the contract. It
    // also answers renju's black when every empty cell is forbidden: any
    // move loses then, and an empty cell at least keeps the protocol.
    for (int i = 0; i < root->cellCount && cell == kNoCell; i++)
        if (root->stone[root->cells[i]] == kCellEmpty)
            cell = root->cells[i];
    answer(result, cell, result->score);
    result->elapsedMs = static_cast<int>(clockNowMs() - start);
    clockCharge(ctx, result->elapsedMs);
}

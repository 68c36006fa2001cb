// Ostrel Strong's think: the quick threat checks at the root, a win by
// fours if there is one, else the search within the time plan.
#include <cstring>

#include "strong/clock.h"
#include "strong/movePick.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong/vct.h"

constexpr int kRootVcfFours = 30;
// The VCF budget: fixed under depth or node limits, else scaled to the time
// plan (about 400 fours a millisecond, a tenth of the move), with a floor
// that answers a zero plan at once.
constexpr long long kRootVcfNodes = 200000;
constexpr long long kVcfNodesPerMs = 40;
constexpr long long kMinVcfNodes = 2000;
// Threat searches at the root: ours once, the other side's once and then
// once after each of our best-ordered candidates when it has one.
constexpr int kRootVctThreats = 12;
// Node budgets under depth or node limits; under a clock they scale with
// the time plan (the threat search runs at about 200 nodes a millisecond and
// takes about a twentieth of the move).
constexpr long long kRootVctNodes = 60000;
constexpr long long kVctNodesPerMs = 10;
constexpr long long kMinVctNodes = 1000;
constexpr long long kMaxVctNodes = 400000;
constexpr int kDefenceShare = 10; // each candidate's check gets this fraction
// Filtering the root by the other side's threat search: over 40
// candidates it cost more time than it saved games at 300 ms a move; over
// the best 12 it breaks even there and has more budget at longer times.
constexpr bool kDefendThreats = true;
constexpr int kDefenceCandidates = 12;
// What a win by threats scores: proved against the answers the threat
// search knows (the fours' blocks, the cells that stop a straight four, the
// defender's fours), its length not counted.
constexpr int kVctWinScore = kMate - 2 * kRootVctThreats - 1;

static Position sRoot;

void strongNewGame()
{
    shapesInit();
    searchClear();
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

// The first move of the picker: the answer when there is no time to search.
static int bestOrdered(const Position &pos)
{
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    return pickNext(&pick);
}

// The moves that need no search: a five, the block of the other side's
// five, a win by fours. Returns the cell or kNoCell.
static int quickAnswer(Position *pos, long long vcfNodes, long long vctNodes, StrongResult *result)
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
    if (vcfSolve(pos, kRootVcfFours, vcfNodes, &line, &result->nodes)) {
        result->score = kMate - line.length;
        copyLine(result, line.cells, line.length);
        return line.cells[0];
    }
    int first = kNoCell;
    if (vctNodes > 0 && vctSolve(pos, kRootVctThreats, vctNodes, &first, &result->nodes)) {
        result->score = kVctWinScore;
        return first;
    }
    return kNoCell;
}

// Whether the other side, given the move, wins by threats.
static bool theyWinByThreats(Position *pos, long long maxNodes, long long *nodes)
{
    pos->sideToMove ^= 1;
    const bool win = vctSolve(pos, kRootVctThreats, maxNodes, nullptr, nodes);
    pos->sideToMove ^= 1;
    return win;
}

// When the other side threatens a win by threats, the root keeps only the
// best-ordered candidates after which it no longer does; false when there
// is no threat or no candidate stops it (the search then chooses freely).
static bool markDefences(Position *pos, long long vctNodes, bool *allowed, long long *nodes)
{
    if (vctNodes <= 0 || !theyWinByThreats(pos, vctNodes, nodes))
        return false;
    MovePick pick;
    pickStart(&pick, *pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    int kept = 0;
    for (int i = 0, cell; i < kDefenceCandidates && (cell = pickNext(&pick)) != kNoCell; i++) {
        positionMake(pos, cell);
        // Our four must be answered first: the threat search starts with it.
        const bool lost = vctSolve(pos, kRootVctThreats, vctNodes / kDefenceShare, nullptr, nodes);
        positionUndo(pos);
        allowed[cell] = !lost;
        kept += !lost;
    }
    return kept > 0;
}

// [cell]: renju black's forbidden cells at the root, by the full check.
static bool sForbidden[kPadCells];

static void markForbidden(Position *pos)
{
    std::memset(sForbidden, 0, sizeof(sForbidden));
    for (int i = 0; i < pos->cellCount; i++)
        sForbidden[pos->cells[i]] = positionForbidden(*pos, pos->cells[i]);
}

// The best-ordered move that is not forbidden, else the first such empty
// cell; kNoCell when every empty cell is forbidden.
static int firstLegal(const Position &pos)
{
    MovePick pick;
    pickStart(&pick, pos, PickHints{kNoCell, {kNoCell, kNoCell}, nullptr});
    for (int cell; (cell = pickNext(&pick)) != kNoCell;)
        if (!sForbidden[cell])
            return cell;
    for (int i = 0; i < pos.cellCount; i++) {
        const int c = pos.cells[i];
        if (pos.stone[c] == kCellEmpty && !sForbidden[c])
            return c;
    }
    return kNoCell;
}

void strongThink(const Board &board, const StrongLimits &limits, StrongResult *result)
{
    const long long start = clockNowMs();
    std::memset(result, 0, sizeof(*result));
    shapesInit();
    const bool fixed = (limits.maxDepth > 0 || limits.maxNodes > 0) && limits.turnMs < 0;
    // The table is kept over a game's moves unless the memory limit changes;
    // a think under depth or node limits starts from an empty one, so that
    // its result depends on the position alone.
    static long long sizedFor = 0;
    if (limits.maxDepth > 0 || limits.maxNodes > 0 || limits.memoryBytes != sizedFor) {
        searchSetMemory(limits.memoryBytes);
        sizedFor = limits.memoryBytes;
    }
    vcfClear();
    vctClear();
    const bool renjuBlack = positionSetUnderRule(&sRoot, board, size, limits.rule);
    if (renjuBlack)
        markForbidden(&sRoot);
    int stones = 0;
    for (int i = 0; i < sRoot.cellCount; i++)
        stones += sRoot.stone[sRoot.cells[i]] != kCellEmpty;
    const TimePlan plan = planTime(limits, stones, sRoot.cellCount);
    long long vctNodes = fixed ? kRootVctNodes : plan.hardMs * kVctNodesPerMs;
    if (!fixed && plan.hardMs > 0)
        vctNodes = vctNodes < kMinVctNodes ? kMinVctNodes : vctNodes > kMaxVctNodes ? kMaxVctNodes : vctNodes;
    long long vcfNodes = fixed ? kRootVcfNodes : plan.hardMs * kVcfNodesPerMs;
    vcfNodes = vcfNodes < kMinVcfNodes ? kMinVcfNodes : vcfNodes > kRootVcfNodes ? kRootVcfNodes : vcfNodes;
    int cell = quickAnswer(&sRoot, vcfNodes, vctNodes, result);
    if (renjuBlack && cell != kNoCell && sForbidden[cell]) {
        cell = kNoCell;
        result->score = 0;
        result->pvLength = 0;
    }
    if (cell == kNoCell) {
        static bool allowed[kPadCells];
        std::memset(allowed, 0, sizeof(allowed));
        const bool searching = fixed || plan.hardMs > 0;
        const bool defend = kDefendThreats && searching && markDefences(&sRoot, vctNodes, allowed, &result->nodes);
        const bool *rootMoves = defend ? allowed : nullptr;
        // Renju's black searches only its legal moves at the root, by the
        // same full check the search asks of the cells its position flags.
        if (renjuBlack) {
            bool any = false;
            for (int i = 0; i < sRoot.cellCount; i++) {
                const int c = sRoot.cells[i];
                allowed[c] = (defend ? allowed[c] : true) && !sForbidden[c];
                any = any || (allowed[c] && sRoot.stone[c] == kCellEmpty);
            }
            rootMoves = any ? allowed : nullptr;
        }
        SearchLimits searchLimits{
            start, plan.softMs, plan.hardMs, !fixed, limits.maxDepth, limits.maxNodes, rootMoves};
        SearchOutcome outcome;
        outcome.move = kNoCell;
        if (fixed || plan.hardMs > 0) {
            searchRun(&sRoot, searchLimits, &outcome);
            result->nodes += outcome.nodes;
            result->depth = outcome.depth;
        }
        if (outcome.move != kNoCell) {
            cell = outcome.move;
            result->score = outcome.score;
            copyLine(result, outcome.pv, outcome.pvLength);
        } else {
            cell = bestOrdered(sRoot);
        }
    }
    // The picker is left empty when renju's black can stop a five only on
    // forbidden cells: black still moves, on a legal cell if it has one.
    if (renjuBlack && (cell == kNoCell || sForbidden[cell])) {
        const int legal = firstLegal(sRoot);
        cell = legal != kNoCell ? legal : cell;
    }
    // Otherwise every empty cell lies next to a stone or on an empty board,
    // so the picker always has a move; this only guards the contract. It
    // also answers renju's black when every empty cell is forbidden: any
    // move loses then, and an empty cell at least keeps the protocol.
    for (int i = 0; i < sRoot.cellCount && cell == kNoCell; i++)
        if (sRoot.stone[sRoot.cells[i]] == kCellEmpty)
            cell = sRoot.cells[i];
    answer(result, cell, result->score);
    result->elapsedMs = static_cast<int>(clockNowMs() - start);
}

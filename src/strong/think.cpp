// Ostrel Strong's think: the quick threat checks at the root, a win by
// fours if there is one, else the search within the time plan.
#include <cstring>

#include "strong/clock.h"
#include "strong/movePick.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"

constexpr int kRootVcfFours = 30;
constexpr long long kRootVcfNodes = 200000;

static Position sRoot;

void strongNewGame()
{
    shapesInit();
    searchSetMemory(0);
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
static int quickAnswer(Position *pos, StrongResult *result)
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
    if (vcfSolve(pos, kRootVcfFours, kRootVcfNodes, &line, &result->nodes)) {
        result->score = kMate - line.length;
        copyLine(result, line.cells, line.length);
        return line.cells[0];
    }
    return kNoCell;
}

void strongThink(const Board &board, const StrongLimits &limits, StrongResult *result)
{
    const long long start = clockNowMs();
    std::memset(result, 0, sizeof(*result));
    shapesInit();
    const bool fixed = (limits.maxDepth > 0 || limits.maxNodes > 0) && limits.turnMs < 0;
    if (limits.maxDepth > 0 || limits.maxNodes > 0)
        searchSetMemory(limits.memoryBytes);
    vcfClear();
    positionSet(&sRoot, board, size);
    int cell = quickAnswer(&sRoot, result);
    if (cell == kNoCell) {
        int stones = 0;
        for (int i = 0; i < sRoot.cellCount; i++)
            stones += sRoot.stone[sRoot.cells[i]] != kCellEmpty;
        const TimePlan plan = planTime(limits, stones, sRoot.cellCount);
        SearchLimits searchLimits{start, plan.softMs, plan.hardMs, !fixed, limits.maxDepth, limits.maxNodes};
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
    answer(result, cell, result->score);
    result->elapsedMs = static_cast<int>(clockNowMs() - start);
}

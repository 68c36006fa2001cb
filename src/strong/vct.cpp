// The VCT solver: an AND/OR search. At the attacker's nodes one threat
// must win; at the defender's every answer must lose. A defender with a
// win by fours of its own refutes any three, which is slower than a four.
#include "strong/vct.h"

#include <cstring>

#include "strong/clock.h"
#include "strong/context.h"
#include "strong/vcf.h"

constexpr int kDefenderVcfFours = 8;
constexpr long long kDefenderVcfNodes = 300;
constexpr int kAttackerVcfFours = 10;
constexpr long long kAttackerVcfNodes = 300;
constexpr int kMaxThreatMoves = 24;
struct VctSearch {
    NodeBudget budget; // nodes, the threat checks' fours included, and the deadline
    SearchContext *ctx;
};

void vctClear(SearchContext *ctx)
{
    ctx->vct.salt += 0x9e3779b97f4a7c15ULL;
}

static uint64_t vctKey(const Position &pos, uint64_t salt)
{
    return pos.hash ^ (pos.sideToMove ? 0x3c6ef372fe94f82bULL : 0x7d) ^ salt;
}

static bool attack(Position *pos, int depth, VctSearch *search, int *firstMove);
static bool defend(Position *pos, int depth, VctSearch *search);

// The attacker's threats: fours first, then moves that make an open three,
// each group best worth first, equal worths in cell order.
static int listThreats(const Position &pos, int out[])
{
    const int att = pos.sideToMove;
    int scores[kMaxCells];
    int n = 0;
    const CellRange r = rangeNear(pos, kShapeReach);
    for (int x = r.x0; x <= r.x1; x++)
        for (int y = r.y0; y <= r.y1; y++) {
            const int c = cellOf(x, y);
            const int t = threatAt(pos, att, c);
            if (t < kThreatThree || pos.stone[c] != kCellEmpty)
                continue;
            const int score = (t >= kThreatFour ? 1 << 20 : 0) + orderWorthAt(pos, att, c) + orderWorthAt(pos, att ^ 1, c);
            int j = n++;
            for (; j > 0 && scores[j - 1] < score; j--) {
                out[j] = out[j - 1];
                scores[j] = scores[j - 1];
            }
            out[j] = c;
            scores[j] = score;
        }
    return n < kMaxThreatMoves ? n : kMaxThreatMoves;
}

static bool attack(Position *pos, int depth, VctSearch *search, int *firstMove)
{
    const int att = pos->sideToMove;
    search->budget.nodes++;
    if (pos->threatCount[att][kThreatFive]) {
        if (firstMove)
            *firstMove = findThreat(*pos, att, kThreatFive);
        return true;
    }
    // A five of the defender's to block: the block is the only move, and
    // the defender moves again.
    if (pos->threatCount[att ^ 1][kThreatFive]) {
        const int block = findThreat(*pos, att ^ 1, kThreatFive);
        if (pos->threatCount[att ^ 1][kThreatFive] >= 2 || depth <= 0 || !positionMayPlay(*pos, block))
            return false;
        positionMake(pos, block);
        const bool win = defend(pos, depth - 1, search);
        positionUndo(pos);
        if (win && firstMove)
            *firstMove = block;
        return win;
    }
    VcfLine line;
    if (vcfSolve(search->ctx, pos, kAttackerVcfFours, kAttackerVcfNodes, &line, &search->budget.nodes)) {
        if (firstMove)
            *firstMove = line.cells[0];
        return true;
    }
    if (depth <= 0 || budgetSpent(&search->budget))
        return false;
    VctTable &table = search->ctx->vct;
    const uint64_t key = vctKey(*pos, table.salt);
    VctEntry &entry = table.entry[key & ((1 << kVctTableBits) - 1)];
    if (entry.key == key && entry.depth >= depth)
        return false;
    int threats[kMaxCells];
    const int n = listThreats(*pos, threats);
    for (int i = 0; i < n; i++) {
        positionMake(pos, threats[i]);
        const bool win = defend(pos, depth - 1, search);
        positionUndo(pos);
        if (win) {
            if (firstMove)
                *firstMove = threats[i];
            return true;
        }
    }
    if (!search->budget.spent)
        entry = VctEntry{key, depth};
    return false;
}

static bool defend(Position *pos, int depth, VctSearch *search)
{
    const int def = pos->sideToMove;
    const int att = def ^ 1;
    search->budget.nodes++;
    if (pos->threatCount[def][kThreatFive])
        return false;
    if (pos->threatCount[att][kThreatFive] >= 2)
        return true;
    if (pos->threatCount[att][kThreatFive]) {
        const int block = findThreat(*pos, att, kThreatFive);
        if (!positionMayPlay(*pos, block))
            return true;
        positionMake(pos, block);
        const bool win = attack(pos, depth, search, nullptr);
        positionUndo(pos);
        return win;
    }
    // No straight four to come: the defender has a free move.
    if (pos->threatCount[att][kThreatFourOpen] == 0 || budgetSpent(&search->budget))
        return false;
    if (foursOf(*pos, def) &&
        vcfSolve(search->ctx, pos, kDefenderVcfFours, kDefenderVcfNodes, nullptr, &search->budget.nodes))
        return false;
    int answers = 0;
    const CellRange r = rangeNear(*pos, kShapeReach);
    for (int x = r.x0; x <= r.x1; x++)
        for (int y = r.y0; y <= r.y1; y++) {
            const int c = cellOf(x, y);
            if (pos->stone[c] != kCellEmpty ||
                (threatAt(*pos, att, c) < kThreatFour && threatAt(*pos, def, c) < kThreatFour) ||
                !positionMayPlay(*pos, c))
                continue;
            answers++;
            positionMake(pos, c);
            const bool win = attack(pos, depth, search, nullptr);
            positionUndo(pos);
            if (!win)
                return false;
        }
    return answers > 0;
}

bool vctSolve(SearchContext *ctx, Position *pos, int maxThreats, long long maxNodes, int *firstMove, long long *nodes,
              long long deadlineMs)
{
    VctSearch search{nodeBudget(maxNodes, deadlineMs), ctx};
    const bool win = attack(pos, maxThreats, &search, firstMove);
    if (nodes)
        *nodes += search.budget.nodes;
    // A win is proved whatever the budget: only failures are cut short.
    return win;
}

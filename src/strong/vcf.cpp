// The VCF solver: a depth-first search over the attacker's fours with a
// table of positions already shown to fail at a given depth.
#include "strong/vcf.h"

#include <cstring>

#include "strong/clock.h"
#include "strong/context.h"

constexpr uint64_t kVcfMask = (1ULL << kVcfTableBits) - 1;

// Mixed into the key when white attacks: the same stones with the other
// side to move are another problem.
constexpr uint64_t kWhiteKey = 0x6a09e667f3bcc908ULL;

struct VcfSearch {
    NodeBudget budget; // tried fours, and the deadline
    VcfLine *line;
    VcfTable *table;
};

void vcfClear(SearchContext *ctx)
{
    ctx->vcf.salt += 0x9e3779b97f4a7c15ULL;
}

static uint64_t vcfKey(const Position &pos, uint64_t salt)
{
    return pos.hash ^ (pos.sideToMove ? kWhiteKey : 0) ^ 1 ^ salt;
}

// The attacker's fours, the sure wins (a straight four or two fours) first,
// each group in cell order; only `forced` when that is not kNoCell.
static int listFours(const Position &pos, int forced, int out[])
{
    const int att = pos.sideToMove;
    if (forced != kNoCell) {
        if (threatAt(pos, att, forced) < kThreatFour)
            return 0;
        out[0] = forced;
        return 1;
    }
    // One walk, which ends once it has met every four the counts know of.
    const int expected = foursOf(pos, att);
    int plain[kMaxCells];
    int n = 0, plains = 0;
    const CellRange r = rangeNear(pos, kShapeReach);
    for (int x = r.x0; x <= r.x1 && n + plains < expected; x++)
        for (int y = r.y0; y <= r.y1; y++) {
            const int c = cellOf(x, y);
            const int t = threatAt(pos, att, c);
            if (t >= kThreatFourFour)
                out[n++] = c;
            else if (t >= kThreatFour)
                plain[plains++] = c;
        }
    for (int i = 0; i < plains; i++)
        out[n++] = plain[i];
    return n;
}

static bool vcfNode(Position *pos, int depth, int ply, VcfSearch *search);

// Plays four `c` and the defender's block, and goes on from there.
static bool tryFour(Position *pos, int c, int depth, int ply, VcfSearch *search)
{
    const int att = pos->sideToMove;
    search->budget.nodes++;
    positionMake(pos, c);
    bool win = false;
    // A defender with a five of its own answers with it.
    if (pos->threatCount[att ^ 1][kThreatFive] == 0) {
        const int block = findThreat(*pos, att, kThreatFive);
        // Renju's black may not block on a forbidden cell: the four wins.
        // A cell flagged only through a fake three is a block like any.
        if (!positionMayPlay(*pos, block)) {
            positionUndo(pos);
            if (search->line && ply < kVcfMaxLine) {
                search->line->cells[ply] = c;
                search->line->length = ply + 1;
            }
            return true;
        }
        positionMake(pos, block);
        win = vcfNode(pos, depth - 1, ply + 2, search);
        positionUndo(pos);
        if (win && search->line && ply + 1 < kVcfMaxLine)
            search->line->cells[ply + 1] = block;
    }
    positionUndo(pos);
    if (win && search->line && ply < kVcfMaxLine)
        search->line->cells[ply] = c;
    return win;
}

static bool vcfNode(Position *pos, int depth, int ply, VcfSearch *search)
{
    const int att = pos->sideToMove;
    if (pos->threatCount[att][kThreatFive]) {
        if (search->line && ply < kVcfMaxLine) {
            search->line->cells[ply] = findThreat(*pos, att, kThreatFive);
            search->line->length = ply + 1;
        }
        return true;
    }
    if (depth <= 0 || foursOf(*pos, att) == 0)
        return false;
    if (budgetSpent(&search->budget))
        return false;
    const uint64_t key = vcfKey(*pos, search->table->salt);
    VcfEntry &entry = search->table->entry[key & kVcfMask];
    if (entry.key == key && entry.depth >= depth)
        return false;
    const int forced = pos->threatCount[att ^ 1][kThreatFive] ? findThreat(*pos, att ^ 1, kThreatFive) : kNoCell;
    int fours[kMaxCells];
    const int n = listFours(*pos, forced, fours);
    for (int i = 0; i < n; i++)
        if (tryFour(pos, fours[i], depth, ply, search))
            return true;
    if (!search->budget.spent)
        entry = VcfEntry{key, depth};
    return false;
}

bool vcfSolve(SearchContext *ctx, Position *pos, int maxFours, long long maxNodes, VcfLine *line, long long *nodes,
              long long deadlineMs)
{
    VcfSearch search{nodeBudget(maxNodes, deadlineMs), line, &ctx->vcf};
    if (line)
        line->length = 0;
    const bool win = vcfNode(pos, maxFours, 0, &search);
    if (nodes)
        *nodes += search.budget.nodes;
    if (!win && line)
        line->length = 0;
    return win;
}

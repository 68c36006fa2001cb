// The evaluation's tables and sums. The worth of a cell is linear in the
// shape worths and combination bonuses, so a position's score is a dot
// product of its feature counts with them: what the tuner fits.
#include "strong/eval.h"

#include <cstring>

#include "strong/evalParams.h"
#include "strong/position.h"

// Turns the four line shapes packed into a 12-bit index into worths, computed once so that a
// position only looks them up. The position keeps each side's sum as moves come and go, and
// scoring just weighs the two sums. The feature path recounts the same cells from the kept shapes
// and weighs them by the same function, so both paths agree under the same tables.
static_assert(sizeof(kEvalShapeWorth) / sizeof(kEvalShapeWorth[0]) == kEvalTables, "one shape row per table");
static_assert(sizeof(kEvalThreatBonus) / sizeof(kEvalThreatBonus[0]) == kEvalTables, "one bonus row per table");

int16_t gWorthTable[kEvalTables][1 << 12];
int16_t gOrderWorth[1 << 12];

// With the hand-set worths, combo 19 holds shape 3 along d 0 and shape 2 along d 1: 8 + 6 + 0 + 0
// = 14, plus the bonus of its threat.
static int16_t worthOf(const int16_t *shapeWorth, const int16_t *threatBonus, int combo)
{
    int worth = 0;
    for (int d = 0; d < 4; d++)
        worth += shapeWorth[(combo >> (3 * d)) & 7];
    return static_cast<int16_t>(worth + threatBonus[gThreatTable[combo]]);
}

void evalInit()
{
    for (int combo = 0; combo < (1 << 12); combo++) {
        for (int t = 0; t < kEvalTables; t++)
            gWorthTable[t][combo] = worthOf(kEvalShapeWorth[t], kEvalThreatBonus[t], combo);
        gOrderWorth[combo] = worthOf(kHandShapeWorth, kHandThreatBonus, combo);
    }
}

int evalTableOf(int fiveKind, int renjuSide)
{
    // Renju must be settled first: its black plays by kFiveExact and would otherwise get the
    // standard table.
    if (renjuSide >= 0)
        return renjuSide ? kEvalRenjuBlack : kEvalRenjuWhite;
    switch (fiveKind) {
    case kFiveExact:
        return kEvalStandard;
    case kFiveCaro:
        return kEvalCaro;
    case kFiveCaroExact:
        return kEvalCaroExact;
    default:
        return kEvalFreestyle;
    }
}

static int weighed(int own, int other)
{
    // Multiplying comes before the division, which truncates: 15 against 10 gives 45 / 2 - 10 =
    // 12.
    return own * kToMoveNumer / kToMoveDenom - other;
}

int evaluatePosition(const Position &pos)
{
    const int us = pos.sideToMove;
    return weighed(pos.worthSum[us], pos.worthSum[us ^ 1]);
}

void evalFeatures(const Position &pos, EvalFeatures *out)
{
    std::memset(out, 0, sizeof(*out));
    for (int v = 0; v < 2; v++) {
        const int s = pos.sideToMove ^ v;
        out->table[v] = pos.evalTable[s];
        for (int i = 0; i < pos.cellCount; i++) {
            const int c = pos.cells[i];
            // These cells add nothing to worthSum either, so counting them would break the match
            // with evaluatePosition. Without renju, renjuBlack is -1 and equals no side.
            if (pos.stone[c] != kCellEmpty || (s == pos.renjuBlack && pos.mayBeForbidden[c]))
                continue;
            const int combo = pos.combo[s][c];
            for (int d = 0; d < 4; d++)
                out->shapes[v][(combo >> (3 * d)) & 7]++;
            out->threats[v][gThreatTable[combo]]++;
        }
    }
}

int evalOfFeatures(const EvalFeatures &f, const int16_t shapeWorth[][kShapes], const int16_t threatBonus[][kThreats])
{
    int sum[2] = {0, 0};
    for (int v = 0; v < 2; v++) {
        for (int k = 0; k < kShapes; k++)
            sum[v] += f.shapes[v][k] * shapeWorth[f.table[v]][k];
        for (int k = 0; k < kThreats; k++)
            sum[v] += f.threats[v][k] * threatBonus[f.table[v]][k];
    }
    // Weighed once, on whole sums: rounding cell by cell could give another integer.
    return weighed(sum[0], sum[1]);
}

// Move picking: the candidates are the empty cells near stones, scored by
// what a stone there makes for the side to move and what it takes from the
// other side; the next move is the best left, equal scores in cell order.
#include "strong/movePick.h"

#include <algorithm>
#include <cstdint>

#include "strong/evalParams.h"

// Moves picked by selection before the rest are sorted: most nodes cut
// after a move or two, and a sort would cost them more.
constexpr int kSelectFirst = 4;

int threatLevel(const Position &pos)
{
    const int them = pos.sideToMove ^ 1;
    if (pos.threatCount[them][kThreatFive])
        return 2;
    if (pos.threatCount[them][kThreatFourOpen])
        return 1;
    return 0;
}

static inline int cellScore(const Position &pos, int c, const PickHints &hints)
{
    const int us = pos.sideToMove;
    // Without renju no cell is flagged: the kept threat and the worth of
    // the shapes stand as they are.
    const bool plain = pos.renjuBlack < 0;
    const int attack = plain ? gOrderWorth[pos.combo[us][c]] : orderWorthAt(pos, us, c);
    const int defence = plain ? gOrderWorth[pos.combo[us ^ 1][c]] : orderWorthAt(pos, us ^ 1, c);
    const int threat = plain ? pos.threat[us][c] : threatAt(pos, us, c);
    int score = attack * kAttackNumer / kAttackDenom + defence + (threat >= kThreatFour ? kFourMoveBonus : 0);
    if (c == hints.killer[0])
        score += kKillerBonus[0];
    else if (c == hints.killer[1])
        score += kKillerBonus[1];
    if (hints.history)
        score += hints.history[c] >> kHistoryShift;
    return score;
}

// Whether a cell belongs to the node's moves at threat level `level`.
static bool allowed(const Position &pos, int c, int level)
{
    const int us = pos.sideToMove;
    if (pos.stone[c] != kCellEmpty || !positionMayPlay(pos, c))
        return false;
    if (level == 2)
        return pos.threat[us ^ 1][c] == kThreatFive;
    if (level == 1)
        return threatAt(pos, us ^ 1, c) >= kThreatFour || threatAt(pos, us, c) >= kThreatFour;
    return pos.near[c] > 0 || pos.threat[us][c] != kThreatNone || pos.threat[us ^ 1][c] != kThreatNone;
}

void pickStart(MovePick *pick, const Position &pos, const PickHints &hints)
{
    const int us = pos.sideToMove;
    pick->count = 0;
    pick->next = 0;
    pick->ttTried = false;
    pick->sorted = false;
    pick->ttMove = kNoCell;
    // A five of our own ends the game: nothing else is worth listing.
    int level = threatLevel(pos);
    if (pos.threatCount[us][kThreatFive]) {
        pick->cells[pick->count] = findThreat(pos, us, kThreatFive);
        pick->scores[pick->count++] = kTtBonus;
        pick->forced = true;
        return;
    }
    pick->forced = level > 0;
    if (hints.ttMove != kNoCell && allowed(pos, hints.ttMove, level))
        pick->ttMove = hints.ttMove;
    // The other side's five to block is the only move: no need to look at
    // the rest of the board for it.
    if (level == 2 && pos.threatCount[us ^ 1][kThreatFive] == 1) {
        const int block = findThreat(pos, us ^ 1, kThreatFive);
        if (block != pick->ttMove && allowed(pos, block, level)) {
            pick->cells[pick->count] = block;
            pick->scores[pick->count++] = cellScore(pos, block, hints);
        }
        return;
    }
    const CellRange r = rangeNear(pos, kShapeReach);
    for (int x = r.x0; x <= r.x1; x++)
        for (int y = r.y0; y <= r.y1; y++) {
            const int c = cellOf(x, y);
            if (!allowed(pos, c, level) || c == pick->ttMove)
                continue;
            pick->cells[pick->count] = c;
            pick->scores[pick->count++] = cellScore(pos, c, hints);
        }
    // An empty board has no stone to be near: its centre stands in. Renju's
    // black may be left no move at all: the five it cannot block wins.
    if (pick->count == 0 && pick->ttMove == kNoCell && pos.cellCount > 0 && us != pos.renjuBlack) {
        const int centre = cellOf(pos.side / 2, pos.side / 2);
        if (pos.stone[centre] == kCellEmpty) {
            pick->cells[0] = centre;
            pick->scores[pick->count++] = 0;
        } else {
            for (int i = 0; i < pos.cellCount && pick->count == 0; i++)
                if (pos.stone[pos.cells[i]] == kCellEmpty) {
                    pick->cells[0] = pos.cells[i];
                    pick->scores[pick->count++] = 0;
                }
        }
    }
}

// Orders the moves left best first, equal scores in list order: the order
// selecting them one by one gives, at once.
static void sortRest(MovePick *pick)
{
    // A score with the move's place below it: no two keys are equal, so
    // the sort has one answer, and the earlier of two equal scores sorts
    // first.
    constexpr int kPlaceBits = 10;
    static_assert(kMaxCells <= 1 << kPlaceBits, "a place fits below the score");
    constexpr int64_t kPlaceMask = (1 << kPlaceBits) - 1;
    int64_t key[kMaxCells];
    const int n = pick->count - pick->next;
    for (int i = 0; i < n; i++)
        key[i] = static_cast<int64_t>(pick->scores[pick->next + i]) * (kPlaceMask + 1) + (kPlaceMask - i);
    std::sort(key, key + n, [](int64_t a, int64_t b) { return a > b; });
    int cells[kMaxCells];
    for (int i = 0; i < n; i++)
        cells[i] = pick->cells[pick->next + static_cast<int>(kPlaceMask - (key[i] & kPlaceMask))];
    for (int i = 0; i < n; i++) {
        pick->cells[pick->next + i] = cells[i];
        pick->scores[pick->next + i] = static_cast<int>((key[i] - (key[i] & kPlaceMask)) / (kPlaceMask + 1));
    }
    pick->sorted = true;
}

int pickNext(MovePick *pick)
{
    if (!pick->ttTried) {
        pick->ttTried = true;
        if (pick->ttMove != kNoCell)
            return pick->ttMove;
    }
    if (pick->next >= pick->count)
        return kNoCell;
    if (!pick->sorted && pick->next >= kSelectFirst)
        sortRest(pick);
    if (pick->sorted)
        return pick->cells[pick->next++];
    // Selection: the first of the best left, so equal scores keep cell order.
    int best = pick->next;
    for (int i = pick->next + 1; i < pick->count; i++)
        if (pick->scores[i] > pick->scores[best])
            best = i;
    const int cell = pick->cells[best];
    const int score = pick->scores[best];
    for (int i = best; i > pick->next; i--) {
        pick->cells[i] = pick->cells[i - 1];
        pick->scores[i] = pick->scores[i - 1];
    }
    pick->cells[pick->next] = cell;
    pick->scores[pick->next] = score;
    pick->next++;
    return cell;
}

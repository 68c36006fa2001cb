// The incremental position: a move changes the keys of the cells within 4
// along its four lines only, so only those cells' shapes are looked up
// again.
#include "strong/position.h"

#include "strong/renju.h"
#include "strong/strong.h"

#include <cstring>

static uint64_t sZobrist[kPadCells][2];

static uint64_t splitMix(uint64_t *state)
{
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static bool fillZobrist()
{
    uint64_t state = 0x0572e1ULL;
    for (int c = 0; c < kPadCells; c++)
        for (int s = 0; s < 2; s++)
            sZobrist[c][s] = splitMix(&state);
    return true;
}

// Searches in other threads may set their first positions at once: the
// keys are filled by the first, before any reads them.
static void zobristInit()
{
    static const bool filled = fillZobrist();
    (void)filled;
}

uint64_t zobristOf(int cell, int colour)
{
    return sZobrist[cell][colour - 1];
}

// Drops an empty cell's threats and worths from the totals, or adds them.
static void countCell(Position *pos, int cell, int sign)
{
    for (int s = 0; s < 2; s++) {
        pos->threatCount[s][pos->threat[s][cell]] += sign;
        pos->worthSum[s] += sign * pos->worth[s][cell];
    }
    if (pos->mayBeForbidden[cell])
        pos->flaggedFours += sign * (gThreatTable[pos->combo[pos->renjuBlack][cell]] >= kThreatFour);
}

// The line key with the stones 5 cells each side; a wall 4 cells away
// stands for the wall beyond, which may lie off the padded board.
static uint32_t wideKeyOf(const Position &pos, int cell, int d)
{
    const int step = kStep[d];
    const uint32_t before = pos.stone[cell - 4 * step] == kCellWall ? kCellWall : pos.stone[cell - 5 * step];
    const uint32_t after = pos.stone[cell + 4 * step] == kCellWall ? kCellWall : pos.stone[cell + 5 * step];
    return pos.key[cell][d] | before << 16 | after << 18;
}

// The shape `side` makes on empty `cell` along direction d, under its five.
static int lineShape(const Position &pos, int side, int cell, int d)
{
    if (pos.fiveKind[side] == kFiveFreestyle)
        return gShapeTable[side][pos.key[cell][d]];
    return wideShape(pos.fiveKind[side], side, wideKeyOf(pos, cell, d));
}

// Whether renju's black could be forbidden on the cell: two lines of an
// open three or better, a line of two five points, or a six.
static bool shapesMayForbid(const Position &pos, int side, int cell, int combo)
{
    int strong = 0;
    for (int d = 0; d < 4; d++) {
        const int shape = (combo >> (3 * d)) & 7;
        strong += shape >= kShapeThreeOpen;
        if (shape == kShapeFourOpen)
            return true;
        if (shape != kShapeFive && gShapeTable[side][pos.key[cell][d]] == kShapeFive)
            return true;
    }
    return strong >= 2;
}

// The cell's threat, worth and renju flag from its kept shapes.
static void scoreCell(Position *pos, int cell)
{
    for (int s = 0; s < 2; s++) {
        const int combo = pos->combo[s][cell];
        if (s == pos->renjuBlack) {
            pos->mayBeForbidden[cell] =
                shapesMayForbid(*pos, s, cell, combo) && renjuForbiddenNear(pos->stone, cell, s + 1);
            if (pos->mayBeForbidden[cell]) {
                pos->threat[s][cell] = kThreatNone;
                pos->worth[s][cell] = 0;
                continue;
            }
        }
        pos->threat[s][cell] = gThreatTable[combo];
        pos->worth[s][cell] = gWorthTable[pos->evalTable[s]][combo];
    }
}

// Looks an empty cell's shapes up again from its keys, every direction.
static void refreshCell(Position *pos, int cell)
{
    for (int s = 0; s < 2; s++) {
        int combo = 0;
        for (int d = 0; d < 4; d++)
            combo |= lineShape(*pos, s, cell, d) << (3 * d);
        pos->combo[s][cell] = static_cast<uint16_t>(combo);
    }
    scoreCell(pos, cell);
}

static void clearCell(Position *pos, int cell)
{
    for (int s = 0; s < 2; s++) {
        pos->threat[s][cell] = kThreatNone;
        pos->worth[s][cell] = 0;
    }
    pos->mayBeForbidden[cell] = 0;
}

static LineKey keyFromScratch(const Position &pos, int cell, int d)
{
    LineKey key = 0;
    for (int k = -4; k <= 4; k++)
        if (k != 0)
            key |= static_cast<LineKey>(pos.stone[cell + k * kStep[d]] << (2 * keySlot(k)));
    return key;
}

static void growBox(Position *pos, int x, int y)
{
    pos->box[0] = x < pos->box[0] ? x : pos->box[0];
    pos->box[1] = x > pos->box[1] ? x : pos->box[1];
    pos->box[2] = y < pos->box[2] ? y : pos->box[2];
    pos->box[3] = y > pos->box[3] ? y : pos->box[3];
}

void positionSet(Position *pos, const Board &board, int side)
{
    positionSetKinds(pos, board, side, kFiveFreestyle, kFiveFreestyle);
}

void positionSetKinds(Position *pos, const Board &board, int side, int kind0, int kind1, int renjuBlack,
                      ForbiddenCache *verdicts)
{
    shapesInit();
    zobristInit();
    std::memset(pos, 0, sizeof(*pos));
    pos->side = side;
    pos->verdicts = verdicts;
    pos->fiveKind[0] = static_cast<uint8_t>(kind0);
    pos->fiveKind[1] = static_cast<uint8_t>(kind1);
    pos->wide = kind0 != kFiveFreestyle || kind1 != kFiveFreestyle;
    pos->renjuBlack = renjuBlack;
    for (int s = 0; s < 2; s++)
        pos->evalTable[s] = static_cast<uint8_t>(evalTableOf(s ? kind1 : kind0, renjuBlack < 0 ? -1 : renjuBlack == s));
    pos->box[0] = pos->box[2] = side;
    pos->box[1] = pos->box[3] = -1;
    for (int c = 0; c < kPadCells; c++)
        pos->stone[c] = kCellWall;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) {
            const int c = cellOf(x, y);
            pos->cells[pos->cellCount++] = c;
            pos->stone[c] = board[x][y] == 1 ? 1 : board[x][y] == -1 ? 2 : kCellEmpty;
            if (pos->stone[c] != kCellEmpty) {
                pos->hash ^= zobristOf(c, pos->stone[c]);
                growBox(pos, x, y);
            }
        }
    for (int i = 0; i < pos->cellCount; i++) {
        const int c = pos->cells[i];
        for (int d = 0; d < 4; d++)
            pos->key[c][d] = keyFromScratch(*pos, c, d);
        if (pos->stone[c] == kCellEmpty) {
            refreshCell(pos, c);
            countCell(pos, c, 1);
        }
        if (pos->stone[c] != kCellEmpty)
            for (int dx = -2; dx <= 2; dx++)
                for (int dy = -2; dy <= 2; dy++)
                    pos->near[c + dx * kPadSide + dy]++;
    }
    // The board's stones carry no order; the search never undoes them.
    pos->moveCount = 0;
    pos->savedCount = 0;
}

bool positionSetUnderRule(Position *pos, const Board &board, int side, int rule, ForbiddenCache *verdicts)
{
    int own = 0, other = 0;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) {
            own += board[x][y] == 1;
            other += board[x][y] == -1;
        }
    const int blackSide = own >= other ? 0 : 1;
    int kind[2] = {kFiveFreestyle, kFiveFreestyle};
    if (rule == kRuleStandard)
        kind[0] = kind[1] = kFiveExact;
    else if (rule == kRuleCaro)
        kind[0] = kind[1] = kFiveCaro;
    else if (rule == kRuleCaroExact)
        kind[0] = kind[1] = kFiveCaroExact;
    else if (rule == kRuleRenju)
        kind[blackSide] = kFiveExact;
    positionSetKinds(pos, board, side, kind[0], kind[1], rule == kRuleRenju ? blackSide : -1, verdicts);
    return rule == kRuleRenju && blackSide == 0;
}

// An empty cell after direction d's key changed: a move's line touches one
// direction of each cell on it, so the other three shapes are kept. When
// neither side's shapes changed, nor did its threat and worth, which are
// functions of them; renju's flag reads the stones, so it can change only
// where it was set or might now be.
static void saveCell(Position *pos, int cell)
{
    CellSaved &s = pos->saved[pos->savedCount++];
    s.cell = static_cast<int16_t>(cell);
    for (int side = 0; side < 2; side++) {
        s.threat[side] = pos->threat[side][cell];
        s.combo[side] = pos->combo[side][cell];
        s.worth[side] = pos->worth[side][cell];
    }
    s.mayBeForbidden = pos->mayBeForbidden[cell];
}

static void restoreCell(Position *pos, const CellSaved &s)
{
    for (int side = 0; side < 2; side++) {
        pos->threat[side][s.cell] = s.threat[side];
        pos->combo[side][s.cell] = s.combo[side];
        pos->worth[side][s.cell] = s.worth[side];
    }
    pos->mayBeForbidden[s.cell] = s.mayBeForbidden;
}

// The common case of a refresh, no renju flag to keep: each side's threat
// and worth follow its new shapes, the totals by the difference.
static inline void rescoreUnflagged(Position *pos, int cell, const uint16_t combo[2])
{
    // Without branches: whether the shapes changed is a coin toss the
    // processor would mispredict. An unchanged cell rewrites its own values
    // and leaves its saved copy above the stack's top. The copy is written
    // field by field from whole-int locals: small arrays of bytes and words
    // gathered on the stack are stored in bytes and read back in words, a
    // store the processor cannot forward.
    CellSaved &saved = pos->saved[pos->savedCount];
    saved.cell = static_cast<int16_t>(cell);
    saved.mayBeForbidden = 0;
    int changed = 0;
    for (int s = 0; s < 2; s++) {
        const int was = pos->combo[s][cell];
        const int threat = pos->threat[s][cell];
        const int worth = pos->worth[s][cell];
        saved.threat[s] = static_cast<uint8_t>(threat);
        saved.combo[s] = static_cast<uint16_t>(was);
        saved.worth[s] = static_cast<int16_t>(worth);
        changed |= combo[s] != was;
        const int now = gThreatTable[combo[s]];
        const int nowWorth = gWorthTable[pos->evalTable[s]][combo[s]];
        pos->threatCount[s][threat]--;
        pos->threatCount[s][now]++;
        pos->worthSum[s] += nowWorth - worth;
        pos->combo[s][cell] = combo[s];
        pos->threat[s][cell] = static_cast<uint8_t>(now);
        pos->worth[s][cell] = static_cast<int16_t>(nowWorth);
    }
    pos->savedCount += changed;
}

static void refreshIfEmptyAlong(Position *pos, int cell, int d)
{
    if (pos->stone[cell] != kCellEmpty)
        return;
    const int shift = 3 * d;
    uint16_t combo[2];
    if (!pos->wide) {
        const int pair = gShapePair[pos->key[cell][d]];
        combo[0] = static_cast<uint16_t>((pos->combo[0][cell] & ~(7 << shift)) | (pair & 7) << shift);
        combo[1] = static_cast<uint16_t>((pos->combo[1][cell] & ~(7 << shift)) | (pair >> 3) << shift);
    } else {
        for (int s = 0; s < 2; s++)
            combo[s] =
                static_cast<uint16_t>((pos->combo[s][cell] & ~(7 << shift)) | lineShape(*pos, s, cell, d) << shift);
    }
    if (pos->renjuBlack < 0) {
        rescoreUnflagged(pos, cell, combo);
        return;
    }
    if (combo[0] == pos->combo[0][cell] && combo[1] == pos->combo[1][cell]) {
        const int black = pos->renjuBlack;
        if (!pos->mayBeForbidden[cell] && !shapesMayForbid(*pos, black, cell, combo[black]))
            return;
    }
    saveCell(pos, cell);
    countCell(pos, cell, -1);
    pos->combo[0][cell] = combo[0];
    pos->combo[1][cell] = combo[1];
    scoreCell(pos, cell);
    countCell(pos, cell, 1);
}

// The cells 5 away read the stone through their wide keys; one past a wall
// may lie off the padded board and is no cell anyway.
static void refreshFifth(Position *pos, int cell, int d)
{
    const int step = kStep[d];
    if (pos->stone[cell + 4 * step] != kCellWall)
        refreshIfEmptyAlong(pos, cell + 5 * step, d);
    if (pos->stone[cell - 4 * step] != kCellWall)
        refreshIfEmptyAlong(pos, cell - 5 * step, d);
}

// Changes the keys along the four lines through `cell` for a stone of
// `colour` coming or going, and (coming) refreshes the empty cells they
// belong to; going, positionUndo puts the cells back as they were.
static void updateLines(Position *pos, int cell, int colour, bool refresh)
{
    for (int d = 0; d < 4; d++) {
        const int step = kStep[d];
        for (int k = 1; k <= 4; k++) {
            const int after = cell + k * step;
            const int before = cell - k * step;
            pos->key[after][d] ^= static_cast<LineKey>(colour << (2 * keySlot(-k)));
            pos->key[before][d] ^= static_cast<LineKey>(colour << (2 * keySlot(k)));
            if (refresh) {
                refreshIfEmptyAlong(pos, after, d);
                refreshIfEmptyAlong(pos, before, d);
            }
        }
        if (refresh && pos->wide)
            refreshFifth(pos, cell, d);
    }
}

// updateLines for a stone coming where every line is freestyle's and no
// renju flag is kept, the common case and the hot path: the shapes come
// from the pair table, all in one loop the compiler can unroll.
static void updateLinesPlain(Position *pos, int cell, int colour)
{
    for (int d = 0; d < 4; d++) {
        const int step = kStep[d];
        const int shift = 3 * d;
        const uint16_t keep = static_cast<uint16_t>(~(7 << shift));
        for (int k = -4; k <= 4; k++) {
            if (k == 0)
                continue;
            const int c = cell + k * step;
            pos->key[c][d] ^= static_cast<LineKey>(colour << (2 * keySlot(-k)));
            if (pos->stone[c] != kCellEmpty)
                continue;
            const int pair = gShapePair[pos->key[c][d]];
            const uint16_t combo[2] = {static_cast<uint16_t>((pos->combo[0][c] & keep) | (pair & 7) << shift),
                                       static_cast<uint16_t>((pos->combo[1][c] & keep) | (pair >> 3) << shift)};
            rescoreUnflagged(pos, c, combo);
        }
    }
}

static void addNear(Position *pos, int cell, int delta)
{
    for (int dx = -2; dx <= 2; dx++)
        for (int dy = -2; dy <= 2; dy++)
            pos->near[cell + dx * kPadSide + dy] += delta;
}

thread_local uint64_t gMovesMade = 0;

void positionMake(Position *pos, int cell)
{
    gMovesMade++;
    const int colour = pos->sideToMove + 1;
    TotalsSaved &totals = pos->totalsBefore[pos->moveCount];
    std::memcpy(totals.threatCount, pos->threatCount, sizeof(totals.threatCount));
    totals.worthSum[0] = pos->worthSum[0];
    totals.worthSum[1] = pos->worthSum[1];
    totals.flaggedFours = pos->flaggedFours;
    totals.savedFrom = pos->savedCount;
    saveCell(pos, cell);
    countCell(pos, cell, -1);
    clearCell(pos, cell);
    pos->stone[cell] = static_cast<uint8_t>(colour);
    if (!pos->wide && pos->renjuBlack < 0)
        updateLinesPlain(pos, cell, colour);
    else
        updateLines(pos, cell, colour, true);
    addNear(pos, cell, 1);
    pos->hash ^= zobristOf(cell, colour);
    for (int i = 0; i < 4; i++)
        pos->boxBefore[pos->moveCount][i] = static_cast<int8_t>(pos->box[i]);
    growBox(pos, cellX(cell), cellY(cell));
    pos->moves[pos->moveCount++] = cell;
    pos->sideToMove ^= 1;
}

void positionUndo(Position *pos)
{
    const int cell = pos->moves[--pos->moveCount];
    for (int i = 0; i < 4; i++)
        pos->box[i] = pos->boxBefore[pos->moveCount][i];
    pos->sideToMove ^= 1;
    const int colour = pos->sideToMove + 1;
    pos->hash ^= zobristOf(cell, colour);
    addNear(pos, cell, -1);
    pos->stone[cell] = kCellEmpty;
    updateLines(pos, cell, colour, false);
    const TotalsSaved &totals = pos->totalsBefore[pos->moveCount];
    while (pos->savedCount > totals.savedFrom)
        restoreCell(pos, pos->saved[--pos->savedCount]);
    std::memcpy(pos->threatCount, totals.threatCount, sizeof(pos->threatCount));
    pos->worthSum[0] = totals.worthSum[0];
    pos->worthSum[1] = totals.worthSum[1];
    pos->flaggedFours = totals.flaggedFours;
}

bool positionForbidden(const Position &pos, int cell)
{
    if (!pos.mayBeForbidden[cell])
        return false;
    const int black = pos.renjuBlack + 1;
    const uint64_t tag = static_cast<uint64_t>((cell * 4 + black) * 32 + pos.side);
    const uint64_t key = pos.hash ^ (tag * 0x9e3779b97f4a7c15ULL);
    ForbiddenEntry *entry =
        pos.verdicts ? &pos.verdicts->entry[(key ^ key >> 32) & ((1 << kForbiddenCacheBits) - 1)] : nullptr;
    if (entry && entry->key == key && entry->verdict)
        return entry->verdict == 2;
    // The check tries stones on the array it is given.
    uint8_t stone[kPadCells];
    std::memcpy(stone, pos.stone, sizeof(stone));
    const bool forbidden = renjuForbidden(stone, cell, black);
    if (entry)
        *entry = ForbiddenEntry{key, static_cast<uint8_t>(forbidden ? 2 : 1)};
    return forbidden;
}

// The first five point of `side` when every one it has lies on a line
// through the last move, as a four just made or a block that made one
// leaves them; kNoCell when some lie elsewhere. The searches' hot path asks
// this after nearly every four, and a walk of the four lines beats a scan
// of the board.
static int firstFiveNearLast(const Position &pos, int side)
{
    if (pos.moveCount == 0)
        return kNoCell;
    const int last = pos.moves[pos.moveCount - 1];
    int found = 0, first = kPadCells;
    for (int d = 0; d < 4; d++)
        for (int sign = -1; sign <= 1; sign += 2)
            for (int k = 1; k <= 5; k++) {
                const int c = last + sign * k * kStep[d];
                if (pos.stone[c] == kCellWall)
                    break;
                if (pos.stone[c] == kCellEmpty && pos.threat[side][c] == kThreatFive) {
                    found++;
                    first = c < first ? c : first;
                }
            }
    return found == pos.threatCount[side][kThreatFive] ? first : kNoCell;
}

int findThreat(const Position &pos, int side, int least)
{
    if (least == kThreatFive) {
        if (pos.threatCount[side][kThreatFive] == 0)
            return kNoCell;
        const int near = firstFiveNearLast(pos, side);
        if (near != kNoCell)
            return near;
    }
    const CellRange r = rangeNear(pos, kShapeReach);
    for (int x = r.x0; x <= r.x1; x++)
        for (int y = r.y0; y <= r.y1; y++) {
            const int c = cellOf(x, y);
            if (pos.stone[c] == kCellEmpty && pos.threat[side][c] >= least)
                return c;
        }
    return kNoCell;
}

// Whether a run of `run` stones through `cell` along d wins for its owner.
static bool lineWins(const Position &pos, int cell, int d, int run)
{
    const int kind = pos.fiveKind[pos.stone[cell] - 1];
    if (run < 5)
        return false;
    if (run > 5)
        return kind == kFiveFreestyle || kind == kFiveCaro;
    if (kind != kFiveCaro && kind != kFiveCaroExact)
        return true;
    const int colour = pos.stone[cell];
    const int other = 3 - colour;
    int lo = cell, hi = cell;
    while (pos.stone[lo - kStep[d]] == colour)
        lo -= kStep[d];
    while (pos.stone[hi + kStep[d]] == colour)
        hi += kStep[d];
    return !(pos.stone[lo - kStep[d]] == other && pos.stone[hi + kStep[d]] == other);
}

bool lastMoveWon(const Position &pos)
{
    if (pos.moveCount == 0)
        return false;
    const int cell = pos.moves[pos.moveCount - 1];
    const int colour = pos.stone[cell];
    for (int d = 0; d < 4; d++) {
        int run = 1;
        for (int c = cell + kStep[d]; pos.stone[c] == colour; c += kStep[d])
            run++;
        for (int c = cell - kStep[d]; pos.stone[c] == colour; c -= kStep[d])
            run++;
        if (lineWins(pos, cell, d, run))
            return true;
    }
    return false;
}

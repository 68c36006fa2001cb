// The position the strong search works on: stones on a board padded by
// walls, the line key of every cell in every direction, each empty cell's
// shapes, threat and worth for both sides, the count of cells per threat,
// the summed worths and the hash, all kept move by move.
#pragma once

#include <cstdint>

#include "common.h"
#include "strong/eval.h"
#include "strong/shapes.h"

// Cells are indexed on a board padded by 4 wall cells each side, so a
// cell's line neighbours are never out of the array.
constexpr int kPad = 4;
constexpr int kPadSide = kMaxSide + 2 * kPad;
constexpr int kPadCells = kPadSide * kPadSide;
constexpr int kNoCell = -1;

// [direction]: the index step along each line: x, y, x = y, x = -y.
constexpr int kStep[4] = {kPadSide, 1, kPadSide + 1, kPadSide - 1};

inline int cellOf(int x, int y)
{
    return (x + kPad) * kPadSide + y + kPad;
}

inline int cellX(int cell)
{
    return cell / kPadSide - kPad;
}

inline int cellY(int cell)
{
    return cell % kPadSide - kPad;
}

// An empty cell's scored state as it was before a move changed it: what
// taking the move back restores, rather than scoring the cell again.
struct CellSaved {
    int16_t cell;
    uint8_t threat[2];
    uint16_t combo[2];
    int16_t worth[2];
    uint8_t mayBeForbidden;
};

// The cells one move rescores at most: eight along each line, and the two
// fifth cells the wide keys read, and its own.
constexpr int kSavedPerMove = 4 * 10 + 1;

// The totals before a move.
struct TotalsSaved {
    int threatCount[2][kThreats];
    int worthSum[2];
    int flaggedFours;
    int savedFrom; // the move's first entry in Position::saved
};

// The full verdicts on flagged cells by the stones, the board's side and
// the cell: a node's picker, its wins by fours and its threat search ask
// the same few cells, and the search comes back to the same nodes.
struct ForbiddenEntry {
    uint64_t key;
    uint8_t verdict; // 0 not asked, 1 legal, 2 forbidden
};

constexpr int kForbiddenCacheBits = 12;

struct ForbiddenCache {
    ForbiddenEntry entry[1 << kForbiddenCacheBits];
};

struct Position {
    int side;                     // the in-play side length
    uint8_t fiveKind[2];          // [side]: what wins for it (FiveKind)
    uint8_t evalTable[2];         // [side]: the worths it plays by (EvalTable)
    bool wide;                    // some side's shapes need wide keys
    int renjuBlack;               // the side renju forbids moves, or -1
    ForbiddenCache *verdicts;     // where positionForbidden keeps its answers; null keeps none
    // [cell]: renjuBlack's check with every three taken as real flags it.
    // Unflagged cells are surely legal; a flagged one may still be legal
    // (positionForbidden asks in full).
    uint8_t mayBeForbidden[kPadCells];
    int flaggedFours;             // flagged cells whose shapes hold a four or better
    int sideToMove;               // 0 black (the root's own), 1 white
    uint8_t stone[kPadCells];     // kCellEmpty, 1 black, 2 white, kCellWall
    LineKey key[kPadCells][4];    // [cell][direction]
    uint16_t combo[2][kPadCells]; // [side][cell]: the 4 lines' shapes, 3 bits each (empty cells)
    uint8_t threat[2][kPadCells]; // [side][cell]: kThreatNone on stones
    int16_t worth[2][kPadCells];  // [side][cell]: 0 on stones
    uint8_t near[kPadCells];      // stones within 2 cells (5x5 square)
    int threatCount[2][kThreats]; // [side][threat]: empty cells
    int worthSum[2];              // [side]
    uint64_t hash;
    int moveCount;
    int moves[kMaxCells];
    int cellCount; // in-play cells, listed in cells[]
    int cells[kMaxCells];
    int box[4];                     // the stones' x and y bounds: x0, x1, y0, y1
    int8_t boxBefore[kMaxCells][4]; // [move number]: box before that move
    // What the moves made changed, for positionUndo: the cells as a stack,
    // the totals by move number.
    int savedCount;
    CellSaved saved[kMaxCells * kSavedPerMove];
    TotalsSaved totalsBefore[kMaxCells];
};

// The in-play cells within `margin` of the stones' bounds, x-major as in
// cells[]. No stone gives no cell.
struct CellRange {
    int x0, x1, y0, y1;
};

// Every cell with a shape for either side lies within 4 of a stone along a
// line, so a range of margin 4 holds all cells the searches look at.
constexpr int kShapeReach = 4;

inline CellRange rangeNear(const Position &pos, int margin)
{
    if (pos.box[1] < pos.box[0])
        return CellRange{0, -1, 0, -1};
    const int last = pos.side - 1;
    const int x0 = pos.box[0] - margin, x1 = pos.box[1] + margin;
    const int y0 = pos.box[2] - margin, y1 = pos.box[3] + margin;
    return CellRange{x0 < 0 ? 0 : x0, x1 > last ? last : x1, y0 < 0 ? 0 : y0, y1 > last ? last : y1};
}

// Sets `pos` to `board` (1 black = side to move, -1 white) of side length
// `side`.
void positionSet(Position *pos, const Board &board, int side);

// The same, with what wins for side 0 and side 1 (FiveKind each), and
// the side renju's forbidden moves bind (-1 for none). The cells it may be
// forbidden on get no threat and no worth (threatAt and orderWorthAt give
// them back where the full check allows the cell). The full checks' verdicts
// are kept in `verdicts` when it is not null: a search's own.
void positionSetKinds(Position *pos, const Board &board, int side, int kind0, int kind1, int renjuBlack = -1,
                      ForbiddenCache *verdicts = nullptr);

// positionSet under `rule` (StrongRule): what wins for each side, black
// being the side with more stones or, with equal counts, the side to move.
// Returns whether the side to move is renju's black.
bool positionSetUnderRule(Position *pos, const Board &board, int side, int rule, ForbiddenCache *verdicts = nullptr);

// Whether renju's black may not play empty `cell`: the full check (fake
// threes followed to their straight-four cells), asked only of the cells
// the kept map flags and remembered, when the position keeps verdicts, by
// the stones' hash.
bool positionForbidden(const Position &pos, int cell);

// Whether the side to move may play empty `cell`.
inline bool positionMayPlay(const Position &pos, int cell)
{
    return pos.sideToMove != pos.renjuBlack || !pos.mayBeForbidden[cell] || !positionForbidden(pos, cell);
}

// Whether `cell` is flagged for `side` as renju's black but legal after all:
// its kept threat and worth are none, its shapes give the real ones.
inline bool flaggedButLegal(const Position &pos, int side, int cell)
{
    return side == pos.renjuBlack && pos.mayBeForbidden[cell] && !positionForbidden(pos, cell);
}

// Every move any position of this thread has made: the measure of work a
// test's clock can advance by, so that time passes with what the engine
// does. A thread's own, so that searches in other threads neither race on
// it nor move that clock.
extern thread_local uint64_t gMovesMade;

// Plays `cell` (empty, in play) for the side to move, and takes it back.
void positionMake(Position *pos, int cell);
void positionUndo(Position *pos);

// The shape `side` makes on empty `cell` in direction d.
inline int shapeAt(const Position &pos, int side, int cell, int d)
{
    return gShapeTable[side][pos.key[cell][d]];
}

// The threat `side` makes on empty `cell`, a flagged cell that
// renju's black may play after all included.
inline int threatAt(const Position &pos, int side, int cell)
{
    return flaggedButLegal(pos, side, cell) ? gThreatTable[pos.combo[side][cell]] : pos.threat[side][cell];
}

// The worth the move ordering reads (gOrderWorth): none where renju's
// black may not play.
inline int orderWorthAt(const Position &pos, int side, int cell)
{
    if (side == pos.renjuBlack && pos.mayBeForbidden[cell] && positionForbidden(pos, cell))
        return 0;
    return gOrderWorth[pos.combo[side][cell]];
}

// The first in-play empty cell (in cells[] order) where `side` has a threat
// of at least `least`, or kNoCell.
int findThreat(const Position &pos, int side, int least);

// The hash of the stones alone, from scratch (tests check the kept one).
uint64_t zobristOf(int cell, int colour);

// Whether the last move made a five.
bool lastMoveWon(const Position &pos);

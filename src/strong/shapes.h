// Line shapes: what a stone played on an empty cell makes along one line,
// and what the four lines through the cell make together. Both are table
// look-ups filled once at start-up from first principles.
#pragma once

#include <cstdint>

// The neighbourhood of a cell along one line: the 4 cells each side, 2 bits
// each (kCellEmpty, kCellBlack, kCellWhite, kCellWall). Slot i holds offset
// i - 4 for i < 4 and offset i - 3 for i >= 4, at bits 2i.
using LineKey = uint16_t;
constexpr int kLineKeys = 1 << 16;
constexpr int kCellEmpty = 0;
constexpr int kCellWall = 3;

// What a stone on the cell makes along the line, weakest first.
enum Shape : uint8_t {
    kShapeNone,
    kShapeTwoClosed,   // one more stone gives a closed three
    kShapeTwoOpen,     // one more stone gives an open three
    kShapeThreeClosed, // one more stone gives a four
    kShapeThreeOpen,   // one more stone gives a straight four
    kShapeFour,        // one empty cell completes five
    kShapeFourOpen,    // two or more empty cells complete five
    kShapeFive,        // five or more in a row
    kShapes
};

// What a stone on the cell makes over its four lines, weakest first.
enum Threat : uint8_t {
    kThreatNone,
    kThreatLow,        // twos and closed threes only
    kThreatThree,      // one open three
    kThreatThreeThree, // two open threes
    kThreatFour,       // one four, no open three
    kThreatFourThree,  // a four and an open three
    kThreatFourFour,   // two fours in two lines
    kThreatFourOpen,   // a straight four
    kThreatFive,
    kThreats
};

// The slot in a line key of the stone `k` cells along the line (k in
// -4..-1, 1..4).
inline int keySlot(int k)
{
    return k < 0 ? k + 4 : k + 3;
}

// [side][line key]: the shape side 0 (black stones) or side 1 (white
// stones) makes by playing on the cell.
extern uint8_t gShapeTable[2][kLineKeys];
// Both sides' freestyle shapes from one key, black's in the low three bits:
// one look-up, and half the cache, where a stone's lines are rescored.
extern uint8_t gShapePair[kLineKeys];

// [the four shapes, 3 bits each, direction 0 lowest]: the cell's threat
// for the side that would play there (its worth is the evaluation's:
// eval.h).
extern uint8_t gThreatTable[1 << 12];

// What wins along a line. Freestyle: five or more. Exact: five, not more
// (the standard rule, and black under renju). Caro: six or more, or
// exactly five unless the opponent's stones block both its ends (the
// board's edge blocks nothing). Caro exact: that five only, never six.
enum FiveKind : uint8_t { kFiveFreestyle, kFiveExact, kFiveCaro, kFiveCaroExact, kFiveKinds };

// Every rule but freestyle needs one more cell each side of the 9 a line
// key holds: the cell just past a five's end decides it. The wide key is
// the line key with the stone 5 cells before at bits 16..17 and 5 cells
// after at bits 18..19.
constexpr int kWideKeys = 1 << 20;

// The shape `side` makes under `kind` for a wide key; looked up once and
// then kept (only a game's few keys are ever asked for).
Shape wideShape(int kind, int side, uint32_t wideKey);

// Fills the tables; cheap to call again.
void shapesInit();

// The shape a side makes on the centre of a 9-cell line (cells 0..8, centre
// 4 empty, values kCellEmpty / own / other / wall as 0 / 1 / 2 / 3).
// Exposed for the tests' independent checks.
Shape shapeOfLine(const int line[9]);

// The same for an 11-cell line (centre 5 empty) under `kind`.
Shape shapeOfWideLine(const int line[11], int kind);

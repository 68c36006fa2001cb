// The static evaluation: each empty cell's worth to each side, read from a
// table by the shapes of its four lines, summed over the board and kept by
// the position move by move; the score weighs the side to move's sum
// against the other's. Every value it uses lives in evalParams.h.
#pragma once

#include <cstdint>

#include "strong/shapes.h"

struct Position;

// The worth tables, one per rule and, under renju, per colour: black is
// bound by the forbidden moves and white is not, so their shapes are worth
// different amounts.
enum EvalTable : uint8_t {
    kEvalFreestyle,
    kEvalStandard,
    kEvalRenjuBlack,
    kEvalRenjuWhite,
    kEvalCaro,
    kEvalCaroExact,
    kEvalTables
};

// [eval table][the four shapes, 3 bits each]: a cell's worth.
extern int16_t gWorthTable[kEvalTables][1 << 12];

// [the four shapes]: a cell's worth to the move ordering, from the
// hand-set values under every rule. Fitted tables predict the result of a
// quiet position; what to try first at a node is another question, and the
// hand-set order answers it well.
extern int16_t gOrderWorth[1 << 12];

// Fills the worth tables from the threat table; shapesInit calls it.
void evalInit();

// The table a side plays by: what wins for it (FiveKind) and whether renju
// binds it, the other side or neither (renjuSide: 1 bound, 0 its opponent
// is, -1 no renju).
int evalTableOf(int fiveKind, int renjuSide);

// The static evaluation from the side to move's view.
int evaluatePosition(const Position &pos);

// What the evaluation is a sum of, per side ([0] the side to move, [1] the
// other): the table it plays by, the line shapes over the empty cells it
// scores (each cell's four lines) and those cells' threats. Renju's black
// scores nothing on a cell it may be forbidden on.
struct EvalFeatures {
    int table[2];
    int shapes[2][kShapes];
    int threats[2][kThreats];
};

// The features of `pos`, counted from its kept shapes.
void evalFeatures(const Position &pos, EvalFeatures *out);

// The evaluation of features under the given tables: the same integer
// evaluatePosition keeps for the engine's own tables.
int evalOfFeatures(const EvalFeatures &f, const int16_t shapeWorth[][kShapes], const int16_t threatBonus[][kThreats]);

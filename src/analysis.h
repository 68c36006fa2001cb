// The engine's account of one move decision: the move and score the move
// command would give, why its candidates were what they were, what each is
// worth to the search and the line it expects. A reader of the search: the
// protocol front end never calls it, so no reply can depend on it.
#pragma once

#include "common.h"
#include "pickPoint.h"
#include "search.h"

// Deepest search an analysis takes; the line holds one move per ply.
constexpr int kMaxAnalysisDepth = 16;

// A position to analyse: the board side (1 to kMaxSide) and its stones seen
// from the side to move, whose stones are 1.
struct AnalysisPosition {
    int size;
    Board board;
};

struct AnalysisCandidate {
    Coord cell;
    int pointScore;  // the cell's point score for the side to move
    int value;       // exact minimax value of the position after it, from the side to move
};

struct AnalysisResult {
    int hasMove;                 // 0 only when the board has no empty cell
    Coord move;                  // the cell the move command would reply
    int score;                   // its search score, from the side to move
    ForcedReason reason;         // what decided the root's candidates
    int reasonCellNum;           // cells the forced rule named (1 to 3), 0 when not forced
    Coord reasonCells[3];
    int candidateNum;            // root candidates in the engine's order
    AnalysisCandidate candidates[kMaxWidth];
    int lineLength;              // the principal variation, root move first,
    Coord line[kMaxAnalysisDepth + 1];  // sides alternating from the side to move
    int lineEndsForced;          // 1 when the last move of the line is the forced
                                 // move that decided the node before it
    int pointScore[kMaxSide][kMaxSide];  // point score grid of the side to move
    long long nodes;             // positions the analysis visited
    double milliseconds;         // wall time of the whole analysis
};

// Analyses `position` with a move command's depth (even, 2 to
// kMaxAnalysisDepth) and width (1 to kMaxWidth). The board size and line
// geometry in force are restored before it returns, and the game board is
// never touched, so a protocol session in the same process is unaffected.
// Returns 1 when the result is filled in, 0 when the settings are out of
// range or a cell of the in-play area holds anything but 0, 1 or -1.
//
// Every score in the result is seen from the side to move: kWinScore won,
// -kWinScore lost. A position with no empty cell gets hasMove 0, score 0
// and no candidates. A root decided by a forced rule (kCompleteFive,
// kBlockFive, kExtendThree) searches nothing: its one cell is the move,
// the only candidate (valued with the rule's score) and the whole line.
int analysePosition(const AnalysisPosition &position, int depth, int width, AnalysisResult *result);

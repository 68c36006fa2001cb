// A game judged position by position: Ostrel Strong's score of every
// position (a forced block scored as the position after it is), the design
// engine's move and exact value, and for each move the winning chance it
// gave away, its class from best to blunder, and the wins by fours kept,
// missed and allowed, under the game's rule. The review tool and the page
// both read games through this, so their classes agree. Neither engine's
// move command calls it.
#pragma once

#include "common.h"
#include "strong/strong.h"

// A win by fours counts as proved when found within these many fours and
// tried fours: Ostrel Strong's own bounds at the root, so a win the review
// reports is one that engine sees, and the answer never depends on a clock.
constexpr int kProofFours = 30;
constexpr long long kProofNodes = 200000;

constexpr int kReviewMaxLine = 64;

// A score as a winning chance: 1 / (1 + e^(-score / kChanceScale)), a
// proved win 1 and a proved loss 0. At this scale Ostrel Strong's +200 is
// a 73% chance and +400 an 88% one.
constexpr double kChanceScale = 200.0;

enum MoveClass { kClassBest, kClassGood, kClassInaccuracy, kClassMistake, kClassBlunder, kMoveClasses };

// [MoveClass]: the class's name, and the least share of the mover's
// winning chance (0 to 1) a move of that class gave away.
constexpr const char *kMoveClassNames[kMoveClasses] = {"best", "good", "inaccuracy", "mistake", "blunder"};
constexpr double kClassLeastLoss[kMoveClasses] = {0.0, 0.02, 0.10, 0.20, 0.30};

// The moves of a game in order, black first, on a side by side board.
struct ReviewGame {
    int side;
    int rule;  // StrongRule
    int count;
    Coord moves[kMaxCells];
};

// How Ostrel Strong thinks: `budgetMs` on the clock, or to `strongDepth`
// with no clock when that is above 0 (the answer then repeats).
struct ReviewLimits {
    int budgetMs;
    int strongDepth;
};

// A line of moves, sides alternating from the first.
struct ReviewLine {
    int length;
    Coord cells[kReviewMaxLine];
};

// One position of a game, after its first `count` moves, for the side to
// move. A proved score counts its plies from this position.
struct PositionReview {
    int count;
    bool over;           // the game ended with the last move: the side to move
                         // lost to a five, or won by renju's forbidden move
    StrongResult strong; // Ostrel Strong's move, line and depth; its score is the
                         // position's, a forced block's scored after the block
    int forcedBlocks;    // the blocks of single fives the line starts with
    bool byThreats;      // the score is a win or loss by threats: proved, its length unknown
    Coord designMove;    // the design engine's move and score here
    int designValue;
    bool playedValued;   // the move played next is among its candidates
    int playedValue;
};

// What the class of a move is read from, all from the mover's view.
struct MoveFacts {
    int scoreBefore;   // the position before the move
    int scoreAfter;    // the position after it
    bool playedBest;   // the move is Ostrel Strong's own choice
    bool forbidden;    // renju: black's forbidden move, lost at once
    bool missedWin;    // a win by fours was there and the move lets it go
    bool allowedWin;   // the opponent now wins by fours, which another move avoids
};

struct MoveReview {
    int number;  // 1 for the first move
    bool black;
    Coord played;
    bool forbidden;          // renju: black's move is forbidden and loses
    Coord designMove;
    int designValue;         // the design engine's score of its own move
    bool playedValued;       // the move played is among its candidates
    int playedValue;
    StrongResult strong;     // Ostrel Strong on the position before the move
    bool byThreats;          // its score is a win or loss by threats
    int scoreAfter;          // Ostrel Strong's score after the move, the mover's view
    double chanceBefore;     // the mover's winning chance before and after
    double chanceAfter;
    double loss;             // the chance the move gave away, 0 to 1
    int moveClass;           // MoveClass
    bool moverHadWin;        // the mover's win by fours before the move
    ReviewLine moverWin;
    bool keepsWin;
    bool opponentHasWin;     // the opponent's win by fours after it
    ReviewLine opponentWin;
    bool avoided;            // an engine's move leaves the opponent no win
    Coord avoidedBy;
    const char *verdict;     // "plain", "win missed", "blunder", "win missed,
                             // blunder" or "forbidden"
};

// Each side's moves by class and its accuracy: the mean share of its
// winning chance its moves kept, in percent.
struct SideSummary {
    int moves;
    int classes[kMoveClasses];
    double keptSum;
};

// `score` (the side to move's) as that side's winning chance.
double winningChance(int score);

// The class of a move and the chance it gave away (into `loss`): the
// engine's own move gives none away; a forbidden move or a win by fours
// allowed is a blunder, and so is a win by fours missed unless the mover
// still has a proved win after it (then at least an inaccuracy).
int classifyMove(const MoveFacts &facts, double *loss);

// Reviews the position after the first `count` moves of `game` (0 to
// game.count). The caller's board size is kept; both engines' tables are
// not. Returns false only when the design engine's analysis refuses it.
bool reviewPosition(const ReviewGame &game, int count, const ReviewLimits &limits, PositionReview *position);

// Judges move `index` (0 for the first) of `game` from the reviews of the
// positions before and after it. Of `before` it reads the score, the
// threats flag and both engines' moves; of `after` the score.
void judgeMove(const ReviewGame &game, int index, const PositionReview &before, const PositionReview &after,
               MoveReview *review);

// Both positions and the judgement of move `index`, in one call.
bool reviewMove(const ReviewGame &game, int index, const ReviewLimits &limits, MoveReview *review);

// Counts a judged move into its side's summary.
void summariseMove(const MoveReview &review, SideSummary *side);

// The accuracy of a side's moves so far, in percent (100 with none).
double sideAccuracy(const SideSummary &side);

// Renju's forbidden cells for black after the first `count` moves of
// `game`, into `cells` (room for kMaxCells); returns how many.
int reviewForbiddenCells(const ReviewGame &game, int count, Coord *cells);

// One move of a game judged by both engines: the design engine's move and
// exact value, Ostrel Strong's move, score and line, the wins by fours
// before and after the move, and a verdict, under the game's rule. The
// review tool and the page both read games through this, so their verdicts
// agree. Neither engine's move command calls it.
#pragma once

#include "common.h"
#include "strong/strong.h"

// A win by fours counts as proved when found within these many fours and
// tried fours: Ostrel Strong's own bounds at the root, so a win the review
// reports is one that engine sees, and the answer never depends on a clock.
constexpr int kProofFours = 30;
constexpr long long kProofNodes = 200000;

constexpr int kReviewMaxLine = 64;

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

struct MoveReview {
    int number;  // 1 for the first move
    bool black;
    Coord played;
    bool forbidden;          // renju: black's move is forbidden and loses
    Coord designMove;
    int designValue;         // the design engine's score of its own move
    bool playedValued;       // the move played is among its candidates
    int playedValue;
    StrongResult strong;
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

// Judges move `index` (0 for the first) of `game`. The caller's board size
// is kept; both engines' tables are not. Returns false only when the design
// engine's analysis refuses the position.
bool reviewMove(const ReviewGame &game, int index, const ReviewLimits &limits, MoveReview *review);

// Renju's forbidden cells for black after the first `count` moves of
// `game`, into `cells` (room for kMaxCells); returns how many.
int reviewForbiddenCells(const ReviewGame &game, int count, Coord *cells);

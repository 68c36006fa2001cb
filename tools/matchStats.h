// A match's result as a strength difference: the score, the logistic Elo
// difference it implies and a 95% interval from the spread of the games.
#pragma once

#include <string>

struct MatchScore {
    int wins = 0, draws = 0, losses = 0;  // of the engine the score is for
};

struct EloEstimate {
    double score;      // points per game, 0 to 1
    double elo;        // +-infinity for a score of 1 or 0
    double low, high;  // the 95% interval's ends, possibly infinite
};

// The Elo difference that makes `score` the expected score:
// -400 log10(1 / score - 1).
double eloFromScore(double score);

// The interval comes from the per-game score's variance over the three
// outcomes (win 1, draw 1/2, loss 0): the mean score plus or minus 1.96
// standard errors, each end turned into Elo. Needs at least one game.
EloEstimate estimateElo(const MatchScore &m);

// "+70.4", "-12.0", "+inf", "-inf".
std::string eloText(double elo);

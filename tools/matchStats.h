// A match's result as a strength difference: the score, the logistic Elo
// difference it implies and a 95% interval from the spread of the games or
// of the game pairs, and the sequential test (SPRT) over the pairs.
#pragma once

#include <string>

struct MatchScore {
    int wins = 0, draws = 0, losses = 0;  // of the engine the score is for
};

// The two games of one opening, colours swapped, scored together: the
// engine's points over both, 0, 1/2, 1, 3/2 or 2.
constexpr int kPairScores = 5;

struct PairCounts {
    int count[kPairScores] = {};  // [points over the pair * 2]
};

struct EloEstimate {
    double score;      // points per game, 0 to 1
    double elo;        // +-infinity for a score of 1 or 0
    double low, high;  // the 95% interval's ends, possibly infinite
};

// The Elo difference that makes `score` the expected score:
// -400 log10(1 / score - 1).
double eloFromScore(double score);
// Its inverse: 1 / (1 + 10^(-elo / 400)).
double scoreFromElo(double elo);

// The interval comes from the per-game score's variance over the three
// outcomes (win 1, draw 1/2, loss 0): the mean score plus or minus 1.96
// standard errors, each end turned into Elo. Needs at least one game.
EloEstimate estimateElo(const MatchScore &m);

// The same from the pairs: each pair's score is its points / 2, and the
// standard error is that of the mean pair score, so a pair's two games
// count as the one measurement they are. Needs at least one pair.
EloEstimate estimatePairElo(const PairCounts &p);

// The pairs counted.
int pairTotal(const PairCounts &p);

// Adds a pair from its two games' outcomes for the engine: +1 a win, 0 a
// draw, -1 a loss.
void addPair(PairCounts &p, int outcomeA, int outcomeB);

struct SprtBounds {
    double lower;  // ln(beta / (1 - alpha)): at or below it, H0 is accepted
    double upper;  // ln((1 - beta) / alpha): at or above it, H1 is accepted
};

SprtBounds sprtBounds(double alpha, double beta);

// The log-likelihood ratio of H1 (the Elo difference is elo1) against H0
// (it is elo0) over the pairs, logistic Elo, pentanomial model. For each
// hypothesis the pair-score distribution is the one of greatest likelihood
// on the five pair scores whose mean is that Elo's expected score (the
// empirical likelihood under the mean constraint); the ratio is of the two
// likelihoods. A pair score never seen counts as 0.001 of a pair, so that
// a mean outside the scores seen stays reachable: a match of identical
// pairs has a finite ratio, growing with the pairs. 0 with no pairs.
double pairLlr(const PairCounts &p, double elo0, double elo1);

// "+70.4", "-12.0", "+inf", "-inf".
std::string eloText(double elo);

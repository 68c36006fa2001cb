// Score, Elo difference and its interval; the sequential test's likelihood
// ratio.
#include "matchStats.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kZ95 = 1.959964;  // two-sided 95% of the normal distribution

// A pair score seen in no pair: enough to keep every mean reachable, too
// little to move the estimate of a real match.
constexpr double kUnseenPairs = 1e-3;

// [pair score index]: the pair's points as a fraction of 2.
constexpr double kPairScore[kPairScores] = {0, 0.25, 0.5, 0.75, 1};

// Mean plus or minus 1.96 standard errors of a score that takes value[i]
// count[i] times.
EloEstimate estimateFrom(const double *value, const double *count, int kinds)
{
    double n = 0, sum = 0;
    for (int i = 0; i < kinds; ++i) {
        n += count[i];
        sum += count[i] * value[i];
    }
    const double score = sum / n;
    double squares = 0;
    for (int i = 0; i < kinds; ++i)
        squares += count[i] * (value[i] - score) * (value[i] - score);
    const double margin = kZ95 * std::sqrt(squares / n / n);
    return {score, eloFromScore(score), eloFromScore(score - margin), eloFromScore(score + margin)};
}

// The most likely distribution on the pair scores with mean `s` is
// freq[i] / (1 + lambda (x[i] - s)) for the lambda that gives it that mean.
// The mean falls as lambda grows, and lambda stays where every divisor is
// positive: between -1 / (1 - s) (the score 1) and 1 / s (the score 0).
double meanMultiplier(const double *freq, double s)
{
    double lo = -1.0 / (1.0 - s), hi = 1.0 / s;
    for (int step = 0; step < 200; ++step) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            break;
        double excess = 0;  // the distribution's mean minus s
        for (int i = 0; i < kPairScores; ++i)
            excess += freq[i] * (kPairScore[i] - s) / (1 + mid * (kPairScore[i] - s));
        (excess > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

double eloFromScore(double score)
{
    if (score <= 0)
        return -INFINITY;
    if (score >= 1)
        return INFINITY;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

double scoreFromElo(double elo)
{
    return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

EloEstimate estimateElo(const MatchScore &m)
{
    const double value[3] = {1, 0.5, 0};
    const double count[3] = {static_cast<double>(m.wins), static_cast<double>(m.draws),
                             static_cast<double>(m.losses)};
    return estimateFrom(value, count, 3);
}

EloEstimate estimatePairElo(const PairCounts &p)
{
    double count[kPairScores];
    for (int i = 0; i < kPairScores; ++i)
        count[i] = p.count[i];
    return estimateFrom(kPairScore, count, kPairScores);
}

int pairTotal(const PairCounts &p)
{
    int n = 0;
    for (int c : p.count)
        n += c;
    return n;
}

void addPair(PairCounts &p, int outcomeA, int outcomeB)
{
    p.count[outcomeA + outcomeB + 2]++;
}

SprtBounds sprtBounds(double alpha, double beta)
{
    return {std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha)};
}

double pairLlr(const PairCounts &p, double elo0, double elo1)
{
    if (pairTotal(p) == 0)
        return 0;
    double count[kPairScores], freq[kPairScores], n = 0;
    for (int i = 0; i < kPairScores; ++i) {
        count[i] = p.count[i] > 0 ? p.count[i] : kUnseenPairs;
        n += count[i];
    }
    for (int i = 0; i < kPairScores; ++i)
        freq[i] = count[i] / n;
    const double s0 = scoreFromElo(elo0), s1 = scoreFromElo(elo1);
    const double lambda0 = meanMultiplier(freq, s0), lambda1 = meanMultiplier(freq, s1);
    // Each pair score's likelihood under H1 over that under H0.
    double llr = 0;
    for (int i = 0; i < kPairScores; ++i)
        llr += count[i] * (std::log(1 + lambda0 * (kPairScore[i] - s0)) - std::log(1 + lambda1 * (kPairScore[i] - s1)));
    return llr;
}

std::string eloText(double elo)
{
    if (std::isinf(elo))
        return elo > 0 ? "+inf" : "-inf";
    if (std::fabs(elo) < 0.05)
        return "+0.0";  // not "-0.0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f", elo);
    return buf;
}

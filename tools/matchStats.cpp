// Score, Elo difference and its interval.
#include "matchStats.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kZ95 = 1.959964;  // two-sided 95% of the normal distribution

}  // namespace

double eloFromScore(double score)
{
    if (score <= 0)
        return -INFINITY;
    if (score >= 1)
        return INFINITY;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

EloEstimate estimateElo(const MatchScore &m)
{
    const double n = m.wins + m.draws + m.losses;
    const double score = (m.wins + 0.5 * m.draws) / n;
    const double variance = (m.wins * (1 - score) * (1 - score) + m.draws * (0.5 - score) * (0.5 - score) +
                             m.losses * score * score) / n;
    const double margin = kZ95 * std::sqrt(variance / n);
    return {score, eloFromScore(score), eloFromScore(score - margin), eloFromScore(score + margin)};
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

// The referee's match statistics against values worked out by hand from
// the logistic Elo formula and the trinomial and pentanomial variances of
// the score, and the sequential test's likelihood ratio against an
// independent calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "matchStats.h"

namespace {

// Every end of a case checked the same way: infinite ends exactly.
void expectElo(const EloEstimate &e, double score, double elo, double low, double high, const char *what)
{
    EXPECT_NEAR(e.score, score, 1e-9) << what;
    EXPECT_NEAR(e.elo, elo, 1e-5) << what;
    const double ends[2][2] = {{e.low, low}, {e.high, high}};
    for (const auto &end : ends) {
        if (std::isinf(end[1]))
            EXPECT_EQ(end[0], end[1]) << what;
        else
            EXPECT_NEAR(end[0], end[1], 1e-4) << what;
    }
}

TEST(MatchStats, EloFromScore)
{
    const struct {
        double score, elo;
    } cases[] = {
        {0.5, 0.0},
        {0.75, 190.848501},   // 400 log10(3)
        {0.25, -190.848501},
        {0.9, 381.697003},    // 400 log10(9)
        {0.6, 70.436504},     // 400 log10(1.5)
    };
    for (const auto &c : cases)
        EXPECT_NEAR(eloFromScore(c.score), c.elo, 1e-5) << c.score;
    EXPECT_EQ(eloFromScore(1.0), INFINITY);
    EXPECT_EQ(eloFromScore(0.0), -INFINITY);
}

// score s = (W + D/2) / n; variance v = (W (1-s)^2 + D (1/2-s)^2 + L s^2) / n;
// the interval is s -+ 1.959964 sqrt(v / n), each end through the formula.
TEST(MatchStats, IntervalFromTheSpreadOfTheGames)
{
    const struct {
        MatchScore m;
        double score, elo, low, high;
    } cases[] = {
        // s 0.6, v 0.19, margin 0.270166
        {{5, 2, 3}, 0.6, 70.436504, -123.151953, 330.479923},
        // s 0.5, v 0.125, margin 0.346476
        {{1, 2, 1}, 0.5, 0.0, -296.575294, 296.575294},
        // s 0.875: the upper end passes a score of 1
        {{3, 1, 0}, 0.875, 338.039216, 117.419484, INFINITY},
        // s 0.2: the lower end passes 0
        {{2, 0, 8}, 0.2, -240.823997, -INFINITY, -36.322018},
        // every game drawn: no spread at all
        {{0, 6, 0}, 0.5, 0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        const std::string what = std::to_string(c.m.wins) + " " + std::to_string(c.m.draws) + " " +
                                 std::to_string(c.m.losses);
        expectElo(estimateElo(c.m), c.score, c.elo, c.low, c.high, what.c_str());
    }
}

TEST(MatchStats, ScoreFromEloInvertsEloFromScore)
{
    const double cases[][2] = {{0, 0.5}, {10, 0.514387184}, {-10, 0.485612816}, {190.848501, 0.75}, {200, 0.759746926}};
    for (const auto &c : cases) {
        EXPECT_NEAR(scoreFromElo(c[0]), c[1], 1e-8) << c[0];
        EXPECT_NEAR(eloFromScore(scoreFromElo(c[0])), c[0], 1e-6) << c[0];
    }
}

// A pair's index is engine 1's points over its two games, doubled.
TEST(MatchStats, PairsCountByTheirPoints)
{
    const struct {
        int a, b, index;
    } cases[] = {{-1, -1, 0}, {-1, 0, 1}, {0, -1, 1}, {0, 0, 2}, {1, -1, 2}, {-1, 1, 2}, {1, 0, 3}, {0, 1, 3}, {1, 1, 4}};
    for (const auto &c : cases) {
        PairCounts p;
        addPair(p, c.a, c.b);
        for (int i = 0; i < kPairScores; ++i)
            EXPECT_EQ(p.count[i], i == c.index ? 1 : 0) << c.a << " " << c.b << " index " << i;
    }
}

// Pair score x = points / 2 (0, 1/4, 1/2, 3/4, 1); mean m over the n pairs,
// v = sum n_i (x_i - m)^2 / n, the interval m -+ 1.959964 sqrt(v / n).
TEST(MatchStats, PairIntervalFromTheSpreadOfThePairs)
{
    const struct {
        PairCounts p;
        double score, elo, low, high;
    } cases[] = {
        // n 20, m 11.5 / 20 = 0.575; squares 1 (.575)^2 + 3 (.325)^2 + 8 (.075)^2
        // + 5 (.175)^2 + 3 (.425)^2 = 1.3875, v 0.069375, margin 0.115434
        {{{1, 3, 8, 5, 3}}, 0.575, 52.511566, -28.158067, 139.347749},
        // n 100, m 0.63, v 0.0581, margin 0.047243
        {{{2, 10, 40, 30, 18}}, 0.63, 92.455530, 58.039477, 128.747429},
        // n 250, m 0.5, v 0.075, margin 0.033948
        {{{30, 40, 100, 60, 20}}, 0.5, 0.0, -23.625537, 23.625537},
        // Won and lost once each from every opening: as sure an even match as
        // the pairs can show, though the games' own spread is the widest.
        {{{0, 0, 6, 0, 0}}, 0.5, 0.0, 0.0, 0.0},
        // n 2, m 0.5, v 0.25, margin 0.692951: both ends past the scores
        {{{1, 0, 0, 0, 1}}, 0.5, 0.0, -INFINITY, INFINITY},
        // n 4, m 0.9375, v 0.01171875, margin 0.106086: the upper end past 1
        {{{0, 0, 0, 1, 3}}, 0.9375, 470.436504, 277.198128, INFINITY},
    };
    for (const auto &c : cases) {
        const int *n = c.p.count;
        const std::string what = std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) +
                                 " " + std::to_string(n[3]) + " " + std::to_string(n[4]);
        expectElo(estimatePairElo(c.p), c.score, c.elo, c.low, c.high, what.c_str());
    }
}

TEST(MatchStats, SprtBounds)
{
    const double cases[][4] = {
        {0.05, 0.05, -2.944439, 2.944439},  // ln(1/19), ln(19)
        {0.05, 0.10, -2.251292, 2.890372},  // ln(0.1/0.95), ln(0.9/0.05)
        {0.01, 0.20, -1.599388, 4.382027},  // ln(0.2/0.99), ln(0.8/0.01)
    };
    for (const auto &c : cases) {
        const SprtBounds b = sprtBounds(c[0], c[1]);
        EXPECT_NEAR(b.lower, c[2], 1e-6) << c[0] << " " << c[1];
        EXPECT_NEAR(b.upper, c[3], 1e-6) << c[0] << " " << c[1];
    }
}

// The ratios below come from this calculation, Newton's method on the
// multiplier rather than the referee's bisection (a second check, with the
// distributions' sums, means and that no small step along the constraints
// raises their likelihood, agreed to the digits shown):
//
//   from math import log
//   X = [0, .25, .5, .75, 1]
//   def mle(c, s):  # max sum c log p subject to sum p = 1, sum p x = s
//       n = sum(c); l = 0.0
//       for _ in range(100):
//           f = sum(ci / n * (x - s) / (1 + l * (x - s)) for ci, x in zip(c, X))
//           d = sum(ci / n * (x - s) ** 2 / (1 + l * (x - s)) ** 2 for ci, x in zip(c, X))
//           step = f / d
//           while min(1 + (l + step) * (x - s) for x in X) <= 0:
//               step /= 2  # stay where every p is positive
//           l += step
//       return [ci / n / (1 + l * (x - s)) for ci, x in zip(c, X)]
//   def llr(counts, elo0, elo1):
//       c = [k or 1e-3 for k in counts]
//       p0, p1 = (mle(c, 1 / (1 + 10 ** (-e / 400))) for e in (elo0, elo1))
//       return sum(ci * log(b / a) for ci, a, b in zip(c, p0, p1))
//
// For comparison, the normal approximation n (s1 - s0) (2 m - s0 - s1) /
// (2 v) gives 0.281238, 1.004731, 3.041030 and -0.344985 for the first four
// cases, and nothing for the rest, whose variance is 0.
TEST(MatchStats, PairLikelihoodRatio)
{
    const struct {
        PairCounts p;
        double elo0, elo1, llr;
    } cases[] = {
        {{{1, 3, 8, 5, 3}}, 0, 10, 0.262985},
        {{{1, 3, 8, 5, 3}}, -10, 30, 0.942289},
        {{{2, 10, 40, 30, 18}}, 0, 10, 2.313545},
        {{{30, 40, 100, 60, 20}}, 0, 10, -0.346974},
        // One won pair: close to ln(s1 / s0) = 0.028368, as if the pair were a
        // single win between two hypotheses that differ by little.
        {{{0, 0, 0, 0, 1}}, 0, 10, 0.028424},
        {{{0, 0, 0, 0, 12}}, 0, 10, 0.340474},
        {{{0, 0, 0, 0, 7}}, 0, 200, 2.929162},
        {{{0, 0, 0, 0, 8}}, 0, 200, 3.347539},
        // Identical pairs, no spread at all: finite, growing with the pairs.
        {{{0, 0, 3, 0, 0}}, 0, 10, -0.082625},
        {{{0, 0, 10, 0, 0}}, 0, 10, -0.285796},
        {{{0, 0, 4, 0, 0}}, 0, 200, -2.925625},
        {{{0, 0, 5, 0, 0}}, 0, 200, -3.658318},
        {{{0, 0, 0, 0, 0}}, 0, 10, 0.0},
    };
    for (const auto &c : cases) {
        const int *n = c.p.count;
        EXPECT_NEAR(pairLlr(c.p, c.elo0, c.elo1), c.llr, 1e-5)
            << n[0] << " " << n[1] << " " << n[2] << " " << n[3] << " " << n[4] << " [" << c.elo0 << ", " << c.elo1
            << "]";
    }
}

TEST(MatchStats, EloText)
{
    EXPECT_EQ(eloText(70.436504), "+70.4");
    EXPECT_EQ(eloText(-123.151953), "-123.2");
    EXPECT_EQ(eloText(-0.0), "+0.0");
    EXPECT_EQ(eloText(-0.04), "+0.0");
    EXPECT_EQ(eloText(INFINITY), "+inf");
    EXPECT_EQ(eloText(-INFINITY), "-inf");
}

}  // namespace

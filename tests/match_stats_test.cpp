// The referee's match statistics against values worked out by hand from
// the logistic Elo formula and the trinomial variance of a game's score.
#include <gtest/gtest.h>

#include <cmath>

#include "matchStats.h"

namespace {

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
        const EloEstimate e = estimateElo(c.m);
        const int w = c.m.wins, d = c.m.draws, l = c.m.losses;
        EXPECT_NEAR(e.score, c.score, 1e-9) << w << d << l;
        EXPECT_NEAR(e.elo, c.elo, 1e-5) << w << d << l;
        if (std::isinf(c.low))
            EXPECT_EQ(e.low, c.low) << w << d << l;
        else
            EXPECT_NEAR(e.low, c.low, 1e-4) << w << d << l;
        if (std::isinf(c.high))
            EXPECT_EQ(e.high, c.high) << w << d << l;
        else
            EXPECT_NEAR(e.high, c.high, 1e-4) << w << d << l;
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

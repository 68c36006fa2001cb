// The evaluation's tuner: its features add up to the evaluation the
// position keeps move by move, under every rule, and a fit on positions
// whose results were drawn from a known evaluation finds that evaluation's
// tables again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "strong/eval.h"
#include "strong/evalParams.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong_recount.h"
#include "tuner.h"

namespace {

// The features of the kept position, summed under the engine's tables,
// give its evaluation exactly; and the tuner's real-valued evaluation of
// the same position read from a record differs by the integer division's
// rounding only.
void expectFeaturesGiveTheEvaluation(const Position &pos)
{
    EvalFeatures f;
    evalFeatures(pos, &f);
    EXPECT_EQ(evalOfFeatures(f, kEvalShapeWorth, kEvalThreatBonus), evaluatePosition(pos));
    EXPECT_EQ(f.table[0], pos.evalTable[pos.sideToMove]);
    EXPECT_EQ(f.table[1], pos.evalTable[pos.sideToMove ^ 1]);
}

// The hand-set tables, rounded as the tuner writes them.
TuneTables handTables()
{
    TuneWeights weights;
    tuneHandWeights(&weights);
    TuneTables tables;
    tuneRound(weights, &tables);
    return tables;
}

TEST(TuneFeatures, SumToTheKeptEvaluationUnderEveryRule)
{
    std::mt19937 rng(977);
    // Side 0's kind, side 1's, renju's black side.
    const int kinds[][3] = {{kFiveFreestyle, kFiveFreestyle, -1}, {kFiveExact, kFiveExact, -1},
                            {kFiveCaro, kFiveCaro, -1},           {kFiveCaroExact, kFiveCaroExact, -1},
                            {kFiveExact, kFiveFreestyle, 0},      {kFiveFreestyle, kFiveExact, 1}};
    for (const auto &kind : kinds) {
        const int n = 15;
        size = n;
        Board board = {};
        for (int i = 0; i < n * n / 5; i++)
            board[rng() % n][rng() % n] = rng() % 2 ? 1 : -1;
        Position pos;
        positionSetKinds(&pos, board, n, kind[0], kind[1], kind[2]);
        expectFeaturesGiveTheEvaluation(pos);
        std::vector<int> played;
        strongRecount::playAtRandom(pos, rng, 60, 3, played, expectFeaturesGiveTheEvaluation);
    }
    size = kMaxSide;
}

TEST(TuneFeatures, RecordsAreEvaluatedAsTheEngineDoes)
{
    const TuneTables hand = handTables();
    TuneWeights engine;
    tuneEngineWeights(&engine);
    for (int rule = 0; rule < kStrongRules; rule++) {
        std::vector<TrainingRecord> records;
        ASSERT_TRUE(tuneSynthetic(OSTREL_OPENINGS_15, rule, 200, 30, hand, 0.004, 5 + rule, &records));
        for (const TrainingRecord &r : records) {
            Board board = {};
            for (int x = 0; x < r.size; x++)
                for (int y = 0; y < r.size; y++)
                    for (int colour = 0; colour < 2; colour++)
                        if (trainingHasStone(r, colour, x, y))
                            board[x][y] = colour == r.sideToMove - 1 ? 1 : -1;
            Position pos;
            positionSetUnderRule(&pos, board, r.size, rule);
            TuneSample s;
            ASSERT_TRUE(tuneSampleOf(r, 0, 1, 0, &s));
            EXPECT_NEAR(tuneEval(s, engine), evaluatePosition(pos), 1.0) << "rule " << rule;
        }
    }
}

// A position the search scored as proved, won or lost, is the threats'
// verdict: no sample, whatever its features.
TEST(TuneFeatures, ProvedScoresAreNotSamples)
{
    const TuneTables hand = handTables();
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(tuneSynthetic(OSTREL_OPENINGS_15, kRuleFreestyle, 20, 30, hand, 0.004, 3, &records));
    const int scores[] = {0, 500, -kMateBound, kMateBound, kMateBound + 1, -(kMateBound + 1), kMate - 7, -(kMate - 3)};
    for (const int score : scores) {
        TrainingRecord r = records[0];
        r.score = static_cast<int16_t>(score);
        TuneSample s;
        const bool proved = score > kMateBound || score < -kMateBound;
        EXPECT_EQ(tuneSampleOf(r, 0, 1, 0, &s), !proved) << score;
    }
}

struct RecoveryCase {
    const char *name;
    int rule;
    int tables[2]; // the tables the rule's positions are scored by
    int16_t shapeWorth[2][kShapes];
    int16_t threatBonus[2][kThreats];
};

// Made-up tables, unlike the hand-set ones; under renju black's differ
// from white's, so that a fit that mixed the colours up would miss both.
const RecoveryCase kRecoveryCases[] = {
    {"freestyle",
     kRuleFreestyle,
     {kEvalFreestyle, kEvalFreestyle},
     {{0, 4, 11, 14, 40, 52, 150, 400}, {0, 4, 11, 14, 40, 52, 150, 400}},
     {{0, 0, 10, 170, 30, 240, 360, 0, 0}, {0, 0, 10, 170, 30, 240, 360, 0, 0}}},
    {"renju",
     kRuleRenju,
     {kEvalRenjuBlack, kEvalRenjuWhite},
     {{0, 5, 14, 10, 45, 40, 150, 400}, {0, 3, 8, 16, 30, 60, 150, 400}},
     {{0, 0, 5, 60, 20, 200, 300, 0, 0}, {0, 0, 15, 220, 40, 300, 300, 0, 0}}},
};

// Cells as a player names them, by their lines' shapes: the worths the
// results decide. One weight alone may not be: a line's open three makes
// the cell's threat a three, so that shape's worth and that threat's bonus
// are only ever read together on such cells.
const int kNamedCells[][4] = {
    {kShapeTwoClosed, kShapeNone, kShapeNone, kShapeNone},  {kShapeTwoOpen, kShapeNone, kShapeNone, kShapeNone},
    {kShapeTwoOpen, kShapeTwoOpen, kShapeNone, kShapeNone}, {kShapeThreeClosed, kShapeNone, kShapeNone, kShapeNone},
    {kShapeThreeOpen, kShapeNone, kShapeNone, kShapeNone},  {kShapeThreeOpen, kShapeTwoOpen, kShapeNone, kShapeNone},
    {kShapeFour, kShapeNone, kShapeNone, kShapeNone},       {kShapeFour, kShapeTwoOpen, kShapeNone, kShapeNone},
    {kShapeFour, kShapeThreeOpen, kShapeNone, kShapeNone},
};

double cellWorth(const TuneWeights &w, int table, const int shapes[4])
{
    int combo = 0;
    double worth = 0;
    for (int d = 0; d < 4; d++) {
        combo |= shapes[d] << (3 * d);
        worth += w.w[table * kTuneParams + shapes[d]];
    }
    return worth + w.w[table * kTuneParams + kShapes + gThreatTable[combo]];
}

TEST(TuneFit, RecoversTheTablesResultsWereDrawnFrom)
{
    constexpr double kScale = 0.004;
    shapesInit();
    for (const RecoveryCase &c : kRecoveryCases) {
        SCOPED_TRACE(c.name);
        TuneTables truth, hand;
        TuneWeights start;
        tuneHandWeights(&start);
        tuneRound(start, &hand);
        truth = hand;
        for (int v = 0; v < 2; v++) {
            std::memcpy(truth.shapeWorth[c.tables[v]], c.shapeWorth[v], sizeof c.shapeWorth[v]);
            std::memcpy(truth.threatBonus[c.tables[v]], c.threatBonus[v], sizeof c.threatBonus[v]);
        }
        std::vector<TrainingRecord> records;
        ASSERT_TRUE(tuneSynthetic(OSTREL_OPENINGS_15, c.rule, 20000, 40, truth, kScale, 42, &records));
        std::vector<TuneSample> samples;
        for (size_t i = 0; i < records.size(); i++) {
            TuneSample s;
            ASSERT_TRUE(tuneSampleOf(records[i], i, 9, 10, &s));
            samples.push_back(s);
        }
        TuneWeights fitted, truthWeights;
        tuneFit(samples, kScale, 1e-9, 10, start, &fitted);
        tuneWeightsOf(truth, &truthWeights);
        for (int t = 0; t < kEvalTables; t++) {
            const bool scored = t == c.tables[0] || t == c.tables[1];
            if (scored) {
                for (const int *cell : kNamedCells) {
                    const double want = cellWorth(truthWeights, t, cell);
                    EXPECT_NEAR(cellWorth(fitted, t, cell), want, 1.5 + 0.12 * want)
                        << "table " << t << " cell " << cell[0] << cell[1] << cell[2] << cell[3];
                }
                continue;
            }
            // No position read these: they stay as they started.
            for (int p = 0; p < kTuneParams; p++)
                EXPECT_EQ(fitted.w[t * kTuneParams + p], start.w[t * kTuneParams + p])
                    << "table " << t << " weight " << p;
        }
        EXPECT_LT(tuneLoss(samples, fitted, kScale, true), tuneLoss(samples, start, kScale, true));
        EXPECT_LT(tuneLoss(samples, truthWeights, kScale, true), tuneLoss(samples, start, kScale, true));
    }
}

TEST(TuneFit, FindsTheScaleResultsWereDrawnAt)
{
    TuneTables hand;
    TuneWeights handWeights;
    tuneHandWeights(&handWeights);
    tuneRound(handWeights, &hand);
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(tuneSynthetic(OSTREL_OPENINGS_15, kRuleFreestyle, 10000, 40, hand, 0.006, 3, &records));
    std::vector<TuneSample> samples;
    for (size_t i = 0; i < records.size(); i++) {
        TuneSample s;
        ASSERT_TRUE(tuneSampleOf(records[i], i, 1, 0, &s));
        samples.push_back(s);
    }
    EXPECT_NEAR(tuneFitScale(samples, handWeights), 0.006, 0.0006);
}

// Synthetic records carry the made-up evaluation as their search's score:
// aimed at the score's chance alone, the fit has no game's luck to average
// out and finds the made-up tables far closer than from the drawn results.
TEST(TuneFit, BlendedTargetsReadTheSearchScoreAsAChance)
{
    constexpr double kScale = 0.004;
    shapesInit();
    TuneTables truth, hand;
    TuneWeights start, truthWeights;
    tuneHandWeights(&start);
    tuneRound(start, &hand);
    truth = hand;
    const RecoveryCase &c = kRecoveryCases[0];
    std::memcpy(truth.shapeWorth[c.tables[0]], c.shapeWorth[0], sizeof c.shapeWorth[0]);
    std::memcpy(truth.threatBonus[c.tables[0]], c.threatBonus[0], sizeof c.threatBonus[0]);
    tuneWeightsOf(truth, &truthWeights);
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(tuneSynthetic(OSTREL_OPENINGS_15, c.rule, 4000, 40, truth, kScale, 5, &records));
    std::vector<TuneSample> samples, blended;
    for (size_t i = 0; i < records.size(); i++) {
        TuneSample s;
        ASSERT_TRUE(tuneSampleOf(records[i], i, 9, 10, &s));
        samples.push_back(s);
    }
    blended = samples;
    tuneBlendTargets(&blended, kScale, 0.25);
    for (size_t i = 0; i < samples.size(); i++)
        ASSERT_NEAR(blended[i].result,
                    0.25 * samples[i].result + 0.75 / (1 + std::exp(-kScale * tuneEval(samples[i], truthWeights))),
                    0.02);
    tuneBlendTargets(&samples, kScale, 0);
    TuneWeights fitted;
    tuneFit(samples, kScale, 1e-9, 10, start, &fitted);
    for (const int *cell : kNamedCells) {
        const double want = cellWorth(truthWeights, c.tables[0], cell);
        EXPECT_NEAR(cellWorth(fitted, c.tables[0], cell), want, 0.5 + 0.02 * want)
            << "cell " << cell[0] << cell[1] << cell[2] << cell[3];
    }
}

} // namespace

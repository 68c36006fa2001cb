// The evaluation's tuner: Ostrel Strong's score of a quiet position is a
// dot product of its feature counts (eval.h) with the worth tables, so the
// tables are fitted as a logistic regression of the games' results on that
// score (the Texel method): the side to move's chance is the logistic of
// K times the evaluation, K fitted first with the hand-set tables and then
// held, and the tables fitted by Newton's method on the mean log loss.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "strong/eval.h"
#include "trainingData.h"

// A table's parameters: the shape worths, then the threat bonuses.
constexpr int kTuneParams = kShapes + kThreats;
constexpr int kTuneWeights = kEvalTables * kTuneParams;

// A fitted weight stays where an int16 cell worth (four lines and a bonus)
// cannot overflow.
constexpr int kTuneWeightMin = -2000;
constexpr int kTuneWeightMax = 6000;

// [table * kTuneParams + param]: shape worths and bonuses, real-valued
// while fitting.
struct TuneWeights {
    double w[kTuneWeights];
};

// One position as the tuner sees it: the evaluation's features and the
// result for the side to move (1 won, 0.5 drawn, 0 lost), the target the
// fit aims at, until tuneBlendTargets mixes the search's score into it.
struct TuneSample {
    uint8_t table[2]; // [0] the side to move's, [1] the other's
    int16_t count[2][kTuneParams];
    float result;
    int16_t score; // the search's score for the side to move
    bool heldOut;
};

// The engine's own tables as weights, and the hand-set values in every
// table (where every fit starts and what the ridge pulls towards).
void tuneEngineWeights(TuneWeights *out);
void tuneHandWeights(TuneWeights *out);

// Whether `param` of a table is fitted: the worth of no shape and the bonus
// of no threat stay 0, as every empty cell far from stones has them.
bool tuneParamFree(int param);

// The sample of a record: false when the position is not one whose score
// the search takes from the evaluation (a side can make five, or the side
// to move a straight four or a double four), or the record is unreadable.
// `index` (the record's place in its input) and `seed` decide, with
// `holdoutPercent`, whether it is held out.
bool tuneSampleOf(const TrainingRecord &record, uint64_t index, uint64_t seed, int holdoutPercent, TuneSample *out);

// Sets each sample's target to `lambda` of its game's result and the rest
// of its search's score read as a chance, logistic(k * score). One game's
// result is a noisy verdict on one position; the search's score, from a
// deeper look than the evaluation's, is a steadier one.
void tuneBlendTargets(std::vector<TuneSample> *samples, double k, double lambda);

// The evaluation of a sample under real-valued weights.
double tuneEval(const TuneSample &s, const TuneWeights &w);

// The mean log loss of the results against logistic(K * eval), over the
// held-out samples or the others.
double tuneLoss(const std::vector<TuneSample> &samples, const TuneWeights &w, double k, bool heldOut);

// The K that minimises the training loss under `w`.
double tuneFitScale(const std::vector<TuneSample> &samples, const TuneWeights &w);

// Newton steps on the training loss plus ridge * the squared distance from
// `start`, from `start`; each step halved until the loss falls. Returns the
// steps taken (fewer when one no longer lowers the loss).
int tuneFit(const std::vector<TuneSample> &samples, double k, double ridge, int iterations, const TuneWeights &start,
            TuneWeights *out);

// The weights rounded to integers within kTuneWeightMin..kTuneWeightMax.
struct TuneTables {
    int16_t shapeWorth[kEvalTables][kShapes];
    int16_t threatBonus[kEvalTables][kThreats];
};
void tuneRound(const TuneWeights &w, TuneTables *out);
void tuneWeightsOf(const TuneTables &t, TuneWeights *out);

// Writes the tables as the source's generated header, headed by `command`.
bool tuneWriteHeader(FILE *file, const char *command, const TuneTables &tables);

// Positions to tune on without games: an opening of `openingsPath` (the
// referee's openings file) and then up to `maxRandom` random moves next to
// stones, no five on the board. The result is drawn from logistic(k * the
// evaluation under `truth`) for the side to move, and the score field holds
// that evaluation. Deterministic for `seed`. Returns false when the
// openings cannot be read.
bool tuneSynthetic(const char *openingsPath, int rule, int count, int maxRandom, const TuneTables &truth, double k,
                   uint64_t seed, std::vector<TrainingRecord> *out);

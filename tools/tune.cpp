// ostrel-tune: fits Ostrel Strong's worth tables to the results of
// training positions and writes them as the source's generated header.
//
//   ostrel-tune [--data FILE]... [--iterations N] [--seed S] [--holdout PCT]
//               [--k K] [--ridge R] [--keep-scale] [--lambda L] [--out PATH]
//   ostrel-tune --synthetic N --write FILE [--rule R] [--openings FILE]
//               [--random-moves M] [--k K] [--seed S]
//
// The first form reads the training files (records of tools/trainingData.h,
// shards concatenated or not), holds out PCT percent of the positions (the
// choice decided by the seed and each record's place), fits K with the
// hand-set tables unless given, fits the tables by Newton's method from the
// hand-set values for N steps, and writes the rounded tables to PATH (the
// standard output without --out), headed by the command line. The losses
// before and after, on the held-out positions and the others, go to the
// standard error. With --keep-scale each fitted table is scaled so that
// an open three keeps its hand-set worth, the search's margins being set
// in those units. With --lambda L below 1 the fit aims at L of each
// position's game result and 1 - L of its search's score read as a chance,
// logistic(K * score), K fitted on the results alone; the losses are then
// against that blend. With --iterations 0 and no data it writes the
// hand-set tables.
//
// The second form writes N positions scored by a made-up evaluation (the
// hand-set tables with other values, below), each result drawn from the
// logistic of K times that evaluation: data with a known answer, to try
// the tuner on and to time it.
//
// Exit status: 0 done, 1 a file could not be read or written, 2 bad
// arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "strong/strong.h"
#include "tuner.h"

// The made-up evaluation of --synthetic: every table alike.
constexpr int16_t kMadeUpShapeWorth[kShapes] = {0, 4, 10, 14, 40, 50, 150, 400};
constexpr int16_t kMadeUpThreatBonus[kThreats] = {0, 0, 10, 160, 30, 250, 350, 0, 0};
constexpr double kMadeUpScale = 0.004;

struct Options {
    std::vector<const char *> data;
    int iterations = 10;
    uint64_t seed = 1;
    int holdout = 10;
    double k = 0; // 0: fitted
    double ridge = 1e-9;
    const char *out = nullptr;
    long long synthetic = -1;
    const char *write = nullptr;
    int rule = kRuleFreestyle;
    const char *openings = "tools/openings/openings-15.txt";
    int randomMoves = 40;
    bool keepScale = false;
    double lambda = 1; // the game result's share of the target
};

static int usage(const char *why)
{
    fprintf(stderr,
            "ostrel-tune: %s\n"
            "usage: ostrel-tune [--data FILE]... [--iterations N] [--seed S] [--holdout PCT] [--k K]\n"
            "                   [--ridge R] [--keep-scale] [--lambda L] [--out PATH]\n"
            "       ostrel-tune --synthetic N --write FILE [--rule R] [--openings FILE] [--random-moves M]\n"
            "                   [--k K] [--seed S]\n",
            why);
    return 2;
}

static bool parseArgs(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--keep-scale")) {
            o->keepScale = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *v = argv[++i];
        if (!std::strcmp(a, "--data"))
            o->data.push_back(v);
        else if (!std::strcmp(a, "--iterations"))
            o->iterations = std::atoi(v);
        else if (!std::strcmp(a, "--seed"))
            o->seed = std::strtoull(v, nullptr, 10);
        else if (!std::strcmp(a, "--holdout"))
            o->holdout = std::atoi(v);
        else if (!std::strcmp(a, "--k"))
            o->k = std::atof(v);
        else if (!std::strcmp(a, "--ridge"))
            o->ridge = std::atof(v);
        else if (!std::strcmp(a, "--lambda"))
            o->lambda = std::atof(v);
        else if (!std::strcmp(a, "--out"))
            o->out = v;
        else if (!std::strcmp(a, "--synthetic"))
            o->synthetic = std::atoll(v);
        else if (!std::strcmp(a, "--write"))
            o->write = v;
        else if (!std::strcmp(a, "--rule"))
            o->rule = std::atoi(v);
        else if (!std::strcmp(a, "--openings"))
            o->openings = v;
        else if (!std::strcmp(a, "--random-moves"))
            o->randomMoves = std::atoi(v);
        else
            return false;
    }
    return o->iterations >= 0 && o->holdout >= 0 && o->holdout < 100 && o->k >= 0 && o->ridge >= 0 && o->rule >= 0 &&
           o->rule < kStrongRules && o->randomMoves >= 0 && o->lambda >= 0 && o->lambda <= 1;
}

static double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static int writeSynthetic(const Options &o)
{
    if (!o.write || o.synthetic < 0)
        return usage("--synthetic needs a count and --write FILE");
    TuneTables truth;
    for (int t = 0; t < kEvalTables; t++) {
        std::memcpy(truth.shapeWorth[t], kMadeUpShapeWorth, sizeof kMadeUpShapeWorth);
        std::memcpy(truth.threatBonus[t], kMadeUpThreatBonus, sizeof kMadeUpThreatBonus);
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<TrainingRecord> records;
    if (!tuneSynthetic(o.openings, o.rule, static_cast<int>(o.synthetic), o.randomMoves, truth,
                       o.k > 0 ? o.k : kMadeUpScale, o.seed, &records)) {
        fprintf(stderr, "ostrel-tune: cannot read openings %s\n", o.openings);
        return 1;
    }
    FILE *file = fopen(o.write, "wb");
    bool ok = file && trainingWriteHeader(file);
    for (size_t i = 0; ok && i < records.size(); i++)
        ok = trainingWrite(file, records[i]);
    if (file)
        ok = fclose(file) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "ostrel-tune: cannot write %s\n", o.write);
        return 1;
    }
    fprintf(stderr, "wrote %zu positions in %.1f s\n", records.size(), secondsSince(start));
    return 0;
}

static bool readData(const Options &o, std::vector<TuneSample> *samples, long long *read)
{
    uint64_t index = 0;
    for (const char *path : o.data) {
        FILE *file = fopen(path, "rb");
        if (!file) {
            fprintf(stderr, "ostrel-tune: cannot read %s\n", path);
            return false;
        }
        TrainingRecord record;
        int got;
        while ((got = trainingRead(file, &record)) == 1) {
            TuneSample s;
            if (tuneSampleOf(record, index++, o.seed, o.holdout, &s))
                samples->push_back(s);
        }
        fclose(file);
        if (got < 0) {
            fprintf(stderr, "ostrel-tune: %s is malformed after %llu records\n", path,
                    static_cast<unsigned long long>(index));
            return false;
        }
    }
    *read = static_cast<long long>(index);
    return true;
}

// Scales each fitted table so that an open three keeps its hand-set
// worth. The search's margins (futility, aspiration, the pass) are set in
// the hand-set tables' units; a fit is free to change the units with the
// values, and then every margin means something else. Scaling a table's
// weights by s and K by 1/s leaves the positions' predictions, and so the
// loss, as they were, but for rounding.
static void keepScale(const TuneWeights &hand, TuneWeights *fitted)
{
    for (int t = 0; t < kEvalTables; t++) {
        const int three = t * kTuneParams + kShapeThreeOpen;
        if (fitted->w[three] <= 0 || fitted->w[three] == hand.w[three])
            continue;
        const double s = hand.w[three] / fitted->w[three];
        for (int p = 0; p < kTuneParams; p++)
            if (tuneParamFree(p))
                fitted->w[t * kTuneParams + p] *= s;
        fprintf(stderr, "table %d scaled by %.4f (K / %.4f keeps its loss)\n", t, s, s);
    }
}

// The command line as the header records it.
static std::string commandOf(int argc, char **argv)
{
    std::string command = "ostrel-tune";
    for (int i = 1; i < argc; i++)
        command += std::string(" ") + argv[i];
    return command;
}

int main(int argc, char **argv)
{
    Options o;
    if (!parseArgs(argc, argv, &o))
        return usage("bad arguments");
    if (o.synthetic >= 0)
        return writeSynthetic(o);
    shapesInit();
    const auto start = std::chrono::steady_clock::now();
    std::vector<TuneSample> samples;
    long long read = 0;
    if (!readData(o, &samples, &read))
        return 1;
    long long held = 0;
    for (const TuneSample &s : samples)
        held += s.heldOut;
    fprintf(stderr, "records %lld, positions used %zu (held out %lld), read in %.1f s\n", read, samples.size(), held,
            secondsSince(start));
    TuneWeights hand, fitted;
    tuneHandWeights(&hand);
    fitted = hand;
    TuneTables tables;
    if (!samples.empty()) {
        const auto fitStart = std::chrono::steady_clock::now();
        // K is the results' scale, fitted before any blend: it also reads
        // the search's scores as chances.
        const double k = o.k > 0 ? o.k : tuneFitScale(samples, hand);
        if (o.lambda < 1) {
            tuneBlendTargets(&samples, k, o.lambda);
            fprintf(stderr, "targets: %.3g of the result, %.3g of the search's score\n", o.lambda, 1 - o.lambda);
        }
        const int steps = tuneFit(samples, k, o.ridge, o.iterations, hand, &fitted);
        const TuneWeights unscaled = fitted;
        if (o.keepScale)
            keepScale(hand, &fitted);
        tuneRound(unscaled, &tables);
        TuneWeights rounded;
        tuneWeightsOf(tables, &rounded);
        fprintf(stderr, "K %.6g%s, %d Newton steps in %.1f s\n", k, o.k > 0 ? " (given)" : " (fitted)", steps,
                secondsSince(fitStart));
        fprintf(stderr, "loss held out: before %.6f after %.6f\n", tuneLoss(samples, hand, k, true),
                tuneLoss(samples, rounded, k, true));
        fprintf(stderr, "loss trained on: before %.6f after %.6f\n", tuneLoss(samples, hand, k, false),
                tuneLoss(samples, rounded, k, false));
        // The losses are the fit's, at K; the tables written, scaled.
        if (o.keepScale)
            tuneRound(fitted, &tables);
    } else {
        tuneRound(hand, &tables);
    }
    FILE *file = o.out ? fopen(o.out, "w") : stdout;
    bool ok = file && tuneWriteHeader(file, commandOf(argc, argv).c_str(), tables);
    if (file && file != stdout)
        ok = fclose(file) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "ostrel-tune: cannot write %s\n", o.out ? o.out : "the standard output");
        return 1;
    }
    fprintf(stderr, "total %.1f s\n", secondsSince(start));
    return 0;
}

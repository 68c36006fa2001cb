// The tuner's arithmetic. The loss is convex in the weights for a fixed K,
// and a table has only a few dozen weights, so Newton's method (a full
// Hessian, solved directly) converges in a handful of passes over the data
// where plain gradient descent would need a rate per feature: the counts of
// twos run to hundreds a position, those of double fours to a few in a
// thousand.
#include "tuner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "strong/evalParams.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong.h"

// Turns position records into counts of evaluation features, fits the worth tables to the records'
// results and writes the tables out as a C++ header. A record becomes a TuneSample, a sample
// becomes a sparse row over one flat weight vector, and the loss, the scale search and the Newton
// fit all read samples through that row. The scale K is an input to the fit, so it has to be
// settled first. Held-out samples take no part in fitting K or the weights. Synthetic records pass
// the same feature filter as real ones, and one small generator drives both their draws and the
// held-out split.
static uint64_t splitMix(uint64_t *state)
{
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A uniform double in [0, 1).
static double unitOf(uint64_t *state)
{
    // The shift leaves 53 random bits, as many as a double holds exactly, and the factor is 2^-53.
    // The largest result is therefore 1 - 2^-53, never 1.
    return static_cast<double>(splitMix(state) >> 11) * (1.0 / 9007199254740992.0);
}

void tuneEngineWeights(TuneWeights *out)
{
    // Each table fills a block of kTuneParams weights, shapes first and threats from offset
    // kShapes. rowOf, tuneRound and tuneWeightsOf rely on the same layout.
    for (int t = 0; t < kEvalTables; t++) {
        for (int k = 0; k < kShapes; k++)
            out->w[t * kTuneParams + k] = kEvalShapeWorth[t][k];
        for (int k = 0; k < kThreats; k++)
            out->w[t * kTuneParams + kShapes + k] = kEvalThreatBonus[t][k];
    }
}

void tuneHandWeights(TuneWeights *out)
{
    for (int t = 0; t < kEvalTables; t++) {
        for (int k = 0; k < kShapes; k++)
            out->w[t * kTuneParams + k] = kHandShapeWorth[k];
        for (int k = 0; k < kThreats; k++)
            out->w[t * kTuneParams + kShapes + k] = kHandThreatBonus[k];
    }
}

bool tuneParamFree(int param)
{
    return param != kShapeNone && param != kShapes + kThreatNone;
}

// The board of a record as the engine's think is given it: 1 the side to
// move's stones, -1 the other's.
static void boardOf(const TrainingRecord &record, Board board)
{
    // Records number the sides 1 and 2, while the stone sets are indexed 0 and 1, so us ^ 1 is the
    // other side.
    const int us = record.sideToMove - 1;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++) {
            board[x][y] = 0;
            if (x >= record.size || y >= record.size)
                continue;
            if (trainingHasStone(record, us, x, y))
                board[x][y] = 1;
            else if (trainingHasStone(record, us ^ 1, x, y))
                board[x][y] = -1;
        }
}

// The features of a record's position; false when its score is not the
// evaluation's. One position, set afresh for every record.
static bool featuresOf(const TrainingRecord &record, EvalFeatures *out)
{
    static Position pos;
    static Board board;
    // Size and rule are checked before anything is built from them. Callers rely on this for a
    // record with an unusable size or rule.
    if (record.size < 5 || record.size > kMaxSide || record.rule < 0 || record.rule >= kStrongRules)
        return false;
    boardOf(record, board);
    positionSetUnderRule(&pos, board, record.size, record.rule);
    const int us = pos.sideToMove;
    // A five counts against either side, but an open four or double four only for the side to
    // move. The opponent's fours leave the position in the sample.
    if (pos.threatCount[us][kThreatFive] || pos.threatCount[us ^ 1][kThreatFive] ||
        pos.threatCount[us][kThreatFourOpen] || pos.threatCount[us][kThreatFourFour])
        return false;
    evalFeatures(pos, out);
    return true;
}

bool tuneSampleOf(const TrainingRecord &record, uint64_t index, uint64_t seed, int holdoutPercent, TuneSample *out)
{
    EvalFeatures f;
    // A proved win or loss is the verdict of the search's threats, not of
    // the evaluation: the tables decide nothing there, and a won score read
    // as a chance of one would only teach them to price threats as wins.
    if (record.result < -1 || record.result > 1 || record.score > kMateBound || record.score < -kMateBound ||
        !featuresOf(record, &f))
        return false;
    for (int v = 0; v < 2; v++) {
        out->table[v] = static_cast<uint8_t>(f.table[v]);
        for (int k = 0; k < kShapes; k++)
            out->count[v][k] = static_cast<int16_t>(f.shapes[v][k]);
        for (int k = 0; k < kThreats; k++)
            out->count[v][kShapes + k] = static_cast<int16_t>(f.threats[v][k]);
    }
    // Maps -1, 0 and 1 to 0, 0.5 and 1, the range the logistic gives.
    out->result = static_cast<float>(record.result + 1) * 0.5f;
    out->score = static_cast<int16_t>(record.score);
    // The state depends only on the seed and the record's index, so a record falls on the same
    // side of the split in each run, whichever other records were refused.
    uint64_t state = seed ^ (index * 0xd1b54a32d192ed03ULL);
    // With 10 percent, remainders 0 to 9 are held out; 0 holds out none and 100 holds out all.
    out->heldOut = splitMix(&state) % 100 < static_cast<uint64_t>(holdoutPercent);
    return true;
}

// A sample's evaluation as a sparse row: the weights it reads and by how
// much. The side to move's counts weigh kToMoveNumer / kToMoveDenom, the
// other's -1; under one table the two merge.
struct SparseRow {
    // Only the first n entries are set. The arrays have room for both sides' full parameter lists,
    // which is the worst case when the two sides read different tables.
    int n;
    int index[2 * kTuneParams];
    double coef[2 * kTuneParams];
};

static void rowOf(const TuneSample &s, SparseRow *row)
{
    row->n = 0;
    // The cast comes before the division, which would otherwise drop the fraction.
    constexpr double kOwnWeight = static_cast<double>(kToMoveNumer) / kToMoveDenom;
    // With a shared table both sides read the same weights, so their counts combine into one
    // coefficient per parameter. Equal weighted counts cancel and are left out, which shortens the
    // row and the Hessian work that grows with its square.
    if (s.table[0] == s.table[1]) {
        for (int p = 0; p < kTuneParams; p++) {
            const double c = kOwnWeight * s.count[0][p] - s.count[1][p];
            if (c != 0) {
                row->index[row->n] = s.table[0] * kTuneParams + p;
                row->coef[row->n++] = c;
            }
        }
        return;
    }
    // The tables differ here, so the two sides' indices cannot collide and no merging is needed.
    for (int v = 0; v < 2; v++)
        for (int p = 0; p < kTuneParams; p++)
            if (s.count[v][p]) {
                row->index[row->n] = s.table[v] * kTuneParams + p;
                row->coef[row->n++] = (v == 0 ? kOwnWeight : -1.0) * s.count[v][p];
            }
}

static double rowEval(const SparseRow &row, const TuneWeights &w)
{
    double e = 0;
    for (int i = 0; i < row.n; i++)
        e += row.coef[i] * w.w[row.index[i]];
    return e;
}

double tuneEval(const TuneSample &s, const TuneWeights &w)
{
    SparseRow row;
    rowOf(s, &row);
    return rowEval(row, w);
}

static double logistic(double x)
{
    // For a very negative x the exponential overflows to infinity and the result is 0; for a large
    // x it is 1. logLoss has to cope with both ends.
    return 1.0 / (1.0 + std::exp(-x));
}

void tuneBlendTargets(std::vector<TuneSample> *samples, double k, double lambda)
{
    // Example: lambda 0.75, a won game and a score of 0 give 0.75 + 0.25 * 0.5 = 0.875. The target
    // is overwritten, so a second call would blend the already blended value. Held-out samples are
    // changed too.
    for (TuneSample &s : *samples)
        s.result = static_cast<float>(lambda * s.result + (1 - lambda) * logistic(k * s.score));
}

// The log loss of result r against probability p, kept finite.
static double logLoss(double r, double p)
{
    constexpr double kEps = 1e-12;
    // Without the clamp a probability of exactly 0 or 1 would take the log of 0. With it, a sample
    // costs at most about 27.6.
    p = p < kEps ? kEps : p > 1 - kEps ? 1 - kEps : p;
    return -(r * std::log(p) + (1 - r) * std::log(1 - p));
}

double tuneLoss(const std::vector<TuneSample> &samples, const TuneWeights &w, double k, bool heldOut)
{
    double sum = 0;
    long long n = 0;
    for (const TuneSample &s : samples) {
        if (s.heldOut != heldOut)
            continue;
        sum += logLoss(s.result, logistic(k * tuneEval(s, w)));
        n++;
    }
    // No matching samples gives 0, which means nothing was measured and not a perfect fit.
    return n ? sum / static_cast<double>(n) : 0;
}

double tuneFitScale(const std::vector<TuneSample> &samples, const TuneWeights &w)
{
    // Golden-section search on log10 K: the loss is unimodal in K.
    const double phi = (std::sqrt(5.0) - 1) / 2;
    // The bracket covers K from 1e-7 to 1. A best K outside it would come back as the nearer end.
    double lo = -7, hi = 0;
    double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
    double fa = tuneLoss(samples, w, std::pow(10, a), false);
    double fb = tuneLoss(samples, w, std::pow(10, b), false);
    // Each round keeps about 0.618 of the bracket, so 60 rounds shrink its width of 7 to about
    // 2e-12. Each costs one pass over the samples.
    for (int i = 0; i < 60; i++) {
        // The minimum lies below b, so b becomes the upper end. The golden ratio places the old a
        // exactly where the new b belongs, so its loss is reused. Ties come here too: with no
        // training samples all losses are 0 and the result slides to 1e-7.
        if (fa <= fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - phi * (hi - lo);
            fa = tuneLoss(samples, w, std::pow(10, a), false);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + phi * (hi - lo);
            fb = tuneLoss(samples, w, std::pow(10, b), false);
        }
    }
    return std::pow(10, (lo + hi) / 2);
}

static double ridgeTerm(const TuneWeights &w, const TuneWeights &start, double ridge)
{
    // The sum is not divided by the sample count, while the loss it joins is a mean, so a given
    // ridge pulls equally hard for any amount of data. tuneFit's gradient and Hessian hold this
    // term's derivatives and must change with it.
    double sum = 0;
    for (int j = 0; j < kTuneWeights; j++) {
        const double d = w.w[j] - start.w[j];
        sum += d * d;
    }
    return ridge * sum;
}

// Solves a * x = b in place (a symmetric positive definite, kept so by
// the ridge and the fixed weights' unit rows) by Gaussian elimination with
// partial pivoting; b becomes x.
static void solve(std::vector<double> &a, double *b, int n)
{
    // Example: rows (4, 2) and (2, 3) with b = (8, 8). The factor 0.5 turns the second row into
    // (0, 2) with b = 4, so back substitution gives 2, then (8 - 2 * 2) / 4 = 1. The matrix is
    // destroyed on the way.
    for (int col = 0; col < n; col++) {
        int pivot = col;
        for (int r = col + 1; r < n; r++)
            if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col]))
                pivot = r;
        if (pivot != col) {
            for (int c = 0; c < n; c++)
                std::swap(a[col * n + c], a[pivot * n + c]);
            std::swap(b[col], b[pivot]);
        }
        const double d = a[col * n + col];
        // No row left has an entry in this column, as happens with a ridge of 0 and a feature that
        // no training sample has. The back substitution then sets this unknown to 0, so that
        // weight does not move.
        if (d == 0)
            continue;
        for (int r = col + 1; r < n; r++) {
            const double f = a[r * n + col] / d;
            if (f == 0)
                continue;
            for (int c = col; c < n; c++)
                a[r * n + c] -= f * a[col * n + c];
            b[r] -= f * b[col];
        }
    }
    // Runs from the last row up, because each row needs the unknowns to its right, which b already
    // holds by then.
    for (int col = n - 1; col >= 0; col--) {
        double v = b[col];
        for (int c = col + 1; c < n; c++)
            v -= a[col * n + c] * b[c];
        const double d = a[col * n + col];
        b[col] = d == 0 ? 0 : v / d;
    }
}

int tuneFit(const std::vector<TuneSample> &samples, double k, double ridge, int iterations, const TuneWeights &start,
            TuneWeights *out)
{
    *out = start;
    long long n = 0;
    for (const TuneSample &s : samples)
        n += !s.heldOut;
    // Without training samples the result is the start weights and the mean below would divide by
    // zero.
    if (n == 0)
        return 0;
    const double inv = 1.0 / static_cast<double>(n);
    double loss = tuneLoss(samples, *out, k, false) + ridgeTerm(*out, start, ridge);
    std::vector<double> hessian(kTuneWeights * kTuneWeights);
    int steps = 0;
    for (; steps < iterations; steps++) {
        double grad[kTuneWeights];
        for (int j = 0; j < kTuneWeights; j++)
            grad[j] = 2 * ridge * (out->w[j] - start.w[j]);
        // solve overwrote the matrix in the previous step, so it is built again from zero.
        std::fill(hessian.begin(), hessian.end(), 0.0);
        SparseRow row;
        for (const TuneSample &s : samples) {
            if (s.heldOut)
                continue;
            rowOf(s, &row);
            const double p = logistic(k * rowEval(row, *out));
            // These are the first and second derivatives of the sample's share of the mean loss by
            // its evaluation. They hold for blended targets as well as for 0, 0.5 and 1. At p =
            // 0.5, target 1 and k = 0.01, g is -0.005 / n and h is 0.000025 / n.
            const double g = (p - s.result) * k * inv;
            const double h = p * (1 - p) * k * k * inv;
            for (int i = 0; i < row.n; i++) {
                grad[row.index[i]] += g * row.coef[i];
                double *line = &hessian[row.index[i] * kTuneWeights];
                for (int m = 0; m < row.n; m++)
                    line[row.index[m]] += h * row.coef[i] * row.coef[m];
            }
        }
        for (int j = 0; j < kTuneWeights; j++) {
            hessian[j * kTuneWeights + j] += 2 * ridge;
            if (tuneParamFree(j % kTuneParams))
                continue;
            // Clearing the row and column, with 1 on the diagonal and a gradient of 0, makes this
            // weight's step exactly 0 and uncouples it from the others. It keeps its start value.
            for (int m = 0; m < kTuneWeights; m++)
                hessian[j * kTuneWeights + m] = hessian[m * kTuneWeights + j] = 0;
            hessian[j * kTuneWeights + j] = 1;
            grad[j] = 0;
        }
        // From here grad holds the Newton step and no longer the gradient.
        solve(hessian, grad, kTuneWeights);
        // The full step first, halved while it does not lower the loss.
        bool lowered = false;
        // Tries at most ten rates, from 1 down to 1/512, each costing a full pass over the
        // samples.
        for (double rate = 1; rate > 1e-3 && !lowered; rate /= 2) {
            TuneWeights next = *out;
            for (int j = 0; j < kTuneWeights; j++)
                next.w[j] -= rate * grad[j];
            const double nextLoss = tuneLoss(samples, next, k, false) + ridgeTerm(next, start, ridge);
            // The comparison is strict, so a step that leaves the loss equal is refused. That is
            // how the fit stops once it has converged.
            if (nextLoss < loss) {
                *out = next;
                loss = nextLoss;
                lowered = true;
            }
        }
        // Leaving here skips the loop's increment, so the failed step is not counted.
        if (!lowered)
            break;
    }
    return steps;
}

static int16_t roundWeight(double w)
{
    // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. The limits are applied before the
    // cast, so the value fits an int16.
    const double r = std::floor(w + 0.5);
    return static_cast<int16_t>(r < kTuneWeightMin ? kTuneWeightMin : r > kTuneWeightMax ? kTuneWeightMax : r);
}

void tuneRound(const TuneWeights &w, TuneTables *out)
{
    for (int t = 0; t < kEvalTables; t++) {
        for (int k = 0; k < kShapes; k++)
            out->shapeWorth[t][k] = roundWeight(w.w[t * kTuneParams + k]);
        for (int k = 0; k < kThreats; k++)
            out->threatBonus[t][k] = roundWeight(w.w[t * kTuneParams + kShapes + k]);
    }
}

void tuneWeightsOf(const TuneTables &t, TuneWeights *out)
{
    // The inverse of tuneRound's layout, so rounded tables can be measured with tuneLoss like
    // real-valued ones.
    for (int e = 0; e < kEvalTables; e++) {
        for (int k = 0; k < kShapes; k++)
            out->w[e * kTuneParams + k] = t.shapeWorth[e][k];
        for (int k = 0; k < kThreats; k++)
            out->w[e * kTuneParams + kShapes + k] = t.threatBonus[e][k];
    }
}

// Indexed by evaluation table number, so the order must follow the tables'. The names only label
// rows in the written header.
static const char *const kTableNames[kEvalTables] = {"freestyle",   "standard", "renju black",
                                                     "renju white", "caro",     "caro exact"};

static void writeRow(FILE *file, const int16_t *values, int count, int table)
{
    fprintf(file, "    {");
    for (int k = 0; k < count; k++)
        fprintf(file, "%s%d", k ? ", " : "", values[k]);
    fprintf(file, "}, // %s\n", kTableNames[table]);
}

bool tuneWriteHeader(FILE *file, const char *command, const TuneTables &tables)
{
    // The command goes behind a single comment mark, so it must be one line.
    fprintf(file, "// Made by: %s\n", command);
    fprintf(file, "// Generated: the tuner writes this file; edit the hand-set values in\n"
                  "// evalParams.h or run the command above instead.\n"
                  "#pragma once\n\n"
                  "#include <cstdint>\n\n"
                  "#include \"strong/shapes.h\"\n\n"
                  "// [eval table][shape]: the worth of a cell whose stone would make the shape\n"
                  "// along one line.\n");
    fprintf(file, "constexpr int16_t kEvalShapeWorth[%d][kShapes] = {\n", kEvalTables);
    for (int t = 0; t < kEvalTables; t++)
        writeRow(file, tables.shapeWorth[t], kShapes, t);
    fprintf(file, "};\n\n"
                  "// [eval table][threat]: what the cell's combination is worth beyond its\n"
                  "// lines' sum.\n");
    fprintf(file, "constexpr int16_t kEvalThreatBonus[%d][kThreats] = {\n", kEvalTables);
    for (int t = 0; t < kEvalTables; t++)
        writeRow(file, tables.threatBonus[t], kThreats, t);
    fprintf(file, "};\n");
    // The stream's error flag stays set once raised, so one test covers all the writes above.
    return !ferror(file);
}

// An openings file: "size N" and then a line of moves "x,y x,y ..." per
// opening, black first; '#' starts a comment line.
struct Opening {
    int length;
    int x[kMaxCells], y[kMaxCells];
};

static bool readOpenings(const char *path, int *side, std::vector<Opening> *out)
{
    FILE *file = fopen(path, "r");
    if (!file)
        return false;
    char line[4096];
    *side = 0;
    while (fgets(line, sizeof line, file)) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        // A later size line replaces an earlier one; the last one applies to all openings.
        if (std::strncmp(line, "size ", 5) == 0) {
            *side = std::atoi(line + 5);
            continue;
        }
        Opening o;
        o.length = 0;
        for (char *p = line; *p && o.length < kMaxCells;) {
            int x, y, used;
            // %n stores the characters consumed and is not counted in the return value, so 2 means
            // a whole move was read. Reading stops at the first text that is not a move.
            if (std::sscanf(p, "%d,%d%n", &x, &y, &used) != 2)
                break;
            o.x[o.length] = x;
            o.y[o.length++] = y;
            p += used;
        }
        if (o.length)
            out->push_back(o);
    }
    fclose(file);
    // Without a size line the side is still 0 and the read fails. Moves are not checked against
    // the side here; tuneSynthetic skips those that do not fit.
    return *side >= 5 && *side <= kMaxSide && !out->empty();
}

// Whether the stone at x, y stands in a run of five or more.
static bool makesFive(const int grid[kMaxSide][kMaxSide], int side, int x, int y)
{
    static const int kDir[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto &d : kDir) {
        // Starts at 1 for the stone itself, which must already be on the grid. Three more on one
        // side and one on the other make 1 + 3 + 1 = 5.
        int run = 1;
        for (int s = -1; s <= 1; s += 2)
            for (int i = 1;; i++) {
                const int cx = x + s * i * d[0], cy = y + s * i * d[1];
                if (cx < 0 || cy < 0 || cx >= side || cy >= side || grid[cx][cy] != grid[x][y])
                    break;
                run++;
            }
        if (run >= 5)
            return true;
    }
    return false;
}

bool tuneSynthetic(const char *openingsPath, int rule, int count, int maxRandom, const TuneTables &truth, double k,
                   uint64_t seed, std::vector<TrainingRecord> *out)
{
    int side;
    std::vector<Opening> openings;
    if (!readOpenings(openingsPath, &side, &openings))
        return false;
    uint64_t state = seed;
    static int grid[kMaxSide][kMaxSide]; // 0 empty, 1 black, 2 white
    static int near[kMaxSide][kMaxSide]; // stones within 2 cells
    static int cells[kMaxCells];
    // Records already in the list count towards the total, so a filled list gets only the
    // difference.
    while (static_cast<int>(out->size()) < count) {
        std::memset(grid, 0, sizeof grid);
        std::memset(near, 0, sizeof near);
        const Opening &o = openings[splitMix(&state) % openings.size()];
        int moves = 0;
        // Draws 0 to maxRandom inclusive; maxRandom must not be negative.
        const int extra = static_cast<int>(splitMix(&state) % static_cast<uint64_t>(maxRandom + 1));
        for (int i = 0; i < o.length + extra; i++) {
            int x, y;
            if (i < o.length) {
                x = o.x[i];
                y = o.y[i];
                // A skipped opening move does not advance the move count, so the colours still
                // alternate over the stones placed.
                if (x < 0 || y < 0 || x >= side || y >= side || grid[x][y])
                    continue;
            } else {
                int n = 0;
                for (int cx = 0; cx < side; cx++)
                    for (int cy = 0; cy < side; cy++)
                        if (!grid[cx][cy] && near[cx][cy])
                            cells[n++] = cx * kMaxSide + cy;
                // Nothing is near a stone when no opening move could be placed, or no empty cell
                // is left; the position is then taken as it stands.
                if (n == 0)
                    break;
                const int c = cells[splitMix(&state) % static_cast<uint64_t>(n)];
                x = c / kMaxSide;
                y = c % kMaxSide;
            }
            grid[x][y] = 1 + moves % 2;
            if (makesFive(grid, side, x, y)) {
                // The stone is taken back before the move count and neighbourhood are updated, so
                // the position stays as it was before the five, with the same side to move.
                grid[x][y] = 0;
                break;
            }
            moves++;
            for (int cx = x - 2; cx <= x + 2; cx++)
                for (int cy = y - 2; cy <= y + 2; cy++)
                    if (cx >= 0 && cy >= 0 && cx < side && cy < side)
                        near[cx][cy]++;
        }
        TrainingRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = side;
        record.rule = rule;
        record.sideToMove = 1 + moves % 2;
        for (int x = 0; x < side; x++)
            for (int y = 0; y < side; y++)
                if (grid[x][y])
                    trainingSetStone(&record, grid[x][y] - 1, x, y);
        EvalFeatures f;
        // A refused position has already used up its random draws, so the next attempt differs and
        // the sequence still depends on the seed alone.
        if (!featuresOf(record, &f))
            continue;
        const int eval = evalOfFeatures(f, truth.shapeWorth, truth.threatBonus);
        record.score = eval;
        // An evaluation of 0 wins half the time. Draws are never produced.
        record.result = unitOf(&state) < logistic(k * eval) ? 1 : -1;
        out->push_back(record);
    }
    return true;
}

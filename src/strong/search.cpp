// The search. Gomoku's threats decide most games, so every node first asks
// the threat counts whether the game is already won or lost, the move lists
// shrink to the answers when a five or a straight four is threatened, and a
// leaf looks for a win by fours before it trusts the static evaluation.
#include "strong/search.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "strong/clock.h"
#include "strong/context.h"
#include "strong/evalParams.h"
#include "strong/movePick.h"
#include "strong/vcf.h"

constexpr long long kCheckEvery = 1024;  // nodes between readings of the clock
constexpr int kReductionDepths = 64;
constexpr int kReductionMoves = 64;

enum Bound : uint8_t { kBoundNone, kBoundUpper, kBoundLower, kBoundExact };

static void clearTable(SearchTable *tt)
{
    tt->fitFresh = true;
    if (++tt->generation != 0)
        return;
    if (tt->bucket)
        std::memset(static_cast<void *>(tt->bucket), 0, sizeof(TtBucket) * tt->buckets);
    tt->generation = 1;
}

static uint32_t keyCheck(uint64_t key)
{
    return static_cast<uint32_t>(key >> 32);
}

// The entry of `key` in its bucket, or null.
static TtEntry *ttProbe(const SearchState *st, uint64_t key)
{
    const SearchTable &tt = st->ctx->table;
    TtBucket &bucket = tt.bucket[key % tt.used];
    for (TtEntry &e : bucket.entry)
        if (e.key == keyCheck(key) && e.generation == tt.generation)
            return &e;
    return nullptr;
}

// The entry a store of `key` overwrites.
static TtEntry *ttVictim(const SearchState *st, uint64_t key)
{
    const SearchTable &tt = st->ctx->table;
    TtBucket &bucket = tt.bucket[key % tt.used];
    TtEntry *victim = &bucket.entry[0];
    int worst = 1 << 30;
    for (TtEntry &e : bucket.entry) {
        if (e.generation != tt.generation || e.key == keyCheck(key))
            return &e;
        const int worth = e.depth - 4 * static_cast<uint8_t>(tt.age - e.age);
        if (worth < worst) {
            worst = worth;
            victim = &e;
        }
    }
    return victim;
}

// [depth][moves tried]: plies a late quiet move is searched less, growing
// with the log of each, so that deep nodes and long move lists shed most.
static int8_t sReduction[kReductionDepths][kReductionMoves];

static bool fillReductions()
{
    for (int d = 1; d < kReductionDepths; d++)
        for (int m = 1; m < kReductionMoves; m++)
            sReduction[d][m] = static_cast<int8_t>(0.5 + std::log(d) * std::log(m));
    return true;
}

static int reductionOf(int depth, int tried, bool pvNode, int history)
{
    int r = sReduction[depth < kReductionDepths ? depth : kReductionDepths - 1]
                      [tried < kReductionMoves ? tried : kReductionMoves - 1];
    // A move that has cut often elsewhere earns a fuller look.
    if (pvNode || history > (1 << 12))
        r--;
    return r < 0 ? 0 : r;
}

long long searchSetMemory(SearchContext *ctx, long long tableBytes)
{
    SearchTable *tt = &ctx->table;
    long long buckets = tableBytes / static_cast<long long>(sizeof(TtBucket));
    buckets = buckets < kTtMinBuckets ? kTtMinBuckets : buckets;
    if (tt->bucket && static_cast<uint64_t>(buckets) == tt->buckets) {
        clearTable(tt);
        return buckets * static_cast<long long>(sizeof(TtBucket));
    }
    std::free(tt->block);
    // One bucket more than asked, so that the buckets can start on a line.
    tt->block = std::calloc(static_cast<size_t>(buckets + 1), sizeof(TtBucket));
    tt->bucket = reinterpret_cast<TtBucket *>((reinterpret_cast<uintptr_t>(tt->block) + 63) & ~uintptr_t{63});
    // Refused that much, the engine plays on with the smallest table, kept
    // aside for this, rather than none at all.
    if (!tt->block) {
        buckets = kTtMinBuckets;
        tt->bucket = tt->fallback;
        std::memset(static_cast<void *>(tt->fallback), 0, sizeof(tt->fallback));
    }
    tt->buckets = static_cast<uint64_t>(buckets);
    tt->used = tt->buckets;
    tt->fitFresh = true;
    tt->generation = 1;
    return static_cast<long long>(tt->buckets * sizeof(TtBucket));
}

void searchFreeMemory(SearchContext *ctx)
{
    SearchTable *tt = &ctx->table;
    std::free(tt->block);
    tt->block = nullptr;
    tt->bucket = nullptr;
    tt->buckets = tt->used = 0;
    tt->sized = false;
}

void searchFitTable(SearchContext *ctx, long long nodes)
{
    SearchTable *tt = &ctx->table;
    uint64_t used = kTtMinBuckets;
    while (used < tt->buckets && static_cast<long long>(used) * 2 < nodes)
        used *= 2;
    used = nodes <= 0 || used > tt->buckets ? tt->buckets : used;
    tt->used = tt->fitFresh || used > tt->used ? used : tt->used;
    tt->fitFresh = false;
}

void searchClear(SearchContext *ctx)
{
    clearTable(&ctx->table);
    std::memset(ctx->state.killer, 0xff, sizeof(ctx->state.killer));
    std::memset(ctx->state.history, 0, sizeof(ctx->state.history));
}

// Mate scores are stored from the node, not the root, so that a hit
// elsewhere in the tree reads the right distance.
static int scoreToTt(int score, int ply)
{
    return score > kMateBound ? score + ply : score < -kMateBound ? score - ply : score;
}

static int scoreFromTt(int score, int ply)
{
    return score > kMateBound ? score - ply : score < -kMateBound ? score + ply : score;
}

static uint64_t ttKey(const Position &pos)
{
    return pos.hash ^ (pos.sideToMove ? 0x510e527fade682d1ULL : 0);
}

static void checkLimits(SearchState *st)
{
    if (st->limits->maxNodes && st->nodes >= st->limits->maxNodes)
        st->stopped = true;
    if (st->limits->useClock && clockNowMs() - st->limits->startMs >= st->limits->hardMs)
        st->stopped = true;
}

static void setPv(SearchState *st, int ply, int move)
{
    st->pv[ply][ply] = move;
    for (int i = ply + 1; i < st->pvLength[ply + 1]; i++)
        st->pv[ply][i] = st->pv[ply + 1][i];
    st->pvLength[ply] = st->pvLength[ply + 1] > ply + 1 ? st->pvLength[ply + 1] : ply + 1;
}

// The mate score of a win by fours for the side to move, or 0.
static int vcfScore(Position *pos, int ply, SearchState *st)
{
    if (foursOf(*pos, pos->sideToMove)) {
        VcfLine line;
        if (vcfSolve(st->ctx, pos, kLeafVcfFours, kLeafVcfNodes, &line, &st->nodes))
            return kMate - ply - line.length;
    }
    return 0;
}

static int clampEval(int eval)
{
    return eval > kEvalBound ? kEvalBound : eval < -kEvalBound ? -kEvalBound : eval;
}

// A leaf: a win by fours for the side to move, else the evaluation.
static int leafScore(Position *pos, int ply, SearchState *st)
{
    const int win = vcfScore(pos, ply, st);
    return win ? win : clampEval(evaluatePosition(*pos));
}

// Whether the side to move wins with a four and an open three, or two open
// threes, in lines that cross: the other side, with no four to gain a move
// by, can stop only one line, and the other becomes a straight four. Not
// for renju's black, whose next moves may be forbidden.
static bool wonByThree(const Position &pos)
{
    const int us = pos.sideToMove, them = us ^ 1;
    if (us == pos.renjuBlack || (!pos.threatCount[us][kThreatFourThree] && !pos.threatCount[us][kThreatThreeThree]))
        return false;
    for (int t = kThreatFour; t <= kThreatFive; t++)
        if (pos.threatCount[them][t])
            return false;
    return true;
}

// Whether a pass is safe enough to try: the other side has no four to make.
static bool mayPass(const Position &pos)
{
    const int them = pos.sideToMove ^ 1;
    for (int t = kThreatFour; t <= kThreatFive; t++)
        if (pos.threatCount[them][t])
            return false;
    return true;
}

static void ttStore(const SearchState *st, uint64_t key, int score, int move, int depth, Bound bound, int ply)
{
    TtEntry &entry = *ttVictim(st, key);
    entry.key = keyCheck(key);
    entry.score = static_cast<int16_t>(scoreToTt(score, ply));
    entry.move = static_cast<int16_t>(move);
    entry.depth = static_cast<int8_t>(depth);
    entry.bound = bound;
    entry.age = st->ctx->table.age;
    entry.generation = st->ctx->table.generation;
}

static void rememberCut(SearchState *st, const Position &pos, int move, int depth, int ply)
{
    if (st->killer[ply][0] != move) {
        st->killer[ply][1] = st->killer[ply][0];
        st->killer[ply][0] = move;
    }
    int &h = st->history[pos.sideToMove][move];
    h += depth * depth;
    if (h > kHistoryMax)
        h = kHistoryMax;
}

// `cutNode`: a node expected to fail high. A later move's null-window
// search starts as one; along first moves below it, cut and all nodes
// alternate.
static int pvs(Position *pos, int alpha, int beta, int depth, int ply, bool pvNode, bool cutNode, SearchState *st)
{
    st->pvLength[ply] = ply;
    if (ply > st->selDepth)
        st->selDepth = ply;
    // The leaves' VCF adds its fours to the count in jumps, so the limits
    // are read once the count passes a mark, not on a multiple.
    if (++st->nodes >= st->nextCheck) {
        st->nextCheck = st->nodes + kCheckEvery;
        checkLimits(st);
    }
    if (st->stopped)
        return 0;
    const int us = pos->sideToMove;
    // Step 1. The game decided by the threats on the board.
    if (pos->threatCount[us][kThreatFive]) {
        st->pv[ply][ply] = findThreat(*pos, us, kThreatFive);
        st->pvLength[ply] = ply + 1;
        return kMate - ply - 1;
    }
    if (pos->threatCount[us ^ 1][kThreatFive] >= 2)
        return -(kMate - ply - 2);
    const int level = threatLevel(*pos);
    if (level < 2 && (pos->threatCount[us][kThreatFourOpen] || pos->threatCount[us][kThreatFourFour]) &&
        (ply > 0 || !st->limits->rootSearched))
        return kMate - ply - 3;
    // The root must name its move, so it finds this win by searching.
    if (level == 0 && ply > 0 && wonByThree(*pos))
        return kMate - ply - 5;
    if (ply >= kMaxPly - 2)
        return leafScore(pos, ply, st);
    // Step 2. The transposition table: leaves too, whose win-by-fours
    // check is most of a search's work and meets the same positions again.
    const uint64_t key = ttKey(*pos);
    int ttMove = kNoCell;
    if (const TtEntry *hit = ttProbe(st, key)) {
        ttMove = hit->move;
        const int score = scoreFromTt(hit->score, ply);
        if (!pvNode && hit->depth >= depth &&
            (hit->bound == kBoundExact || (hit->bound == kBoundLower && score >= beta) ||
             (hit->bound == kBoundUpper && score <= alpha)))
            return score;
    }
    // Step 3. Leaves. A five to block is answered first, and a straight
    // four to come is answered too, for a while: a leaf that ignores it
    // would score a lost position by its shapes.
    if (depth <= 0) {
        if (level == 0 || depth <= -kThreatExtension) {
            // A win by fours only lifts the score: a leaf already at beta
            // cuts without looking for one.
            const int eval = clampEval(evaluatePosition(*pos));
            if (eval >= beta) {
                ttStore(st, key, eval, kNoCell, depth, kBoundLower, ply);
                return eval;
            }
            // Off the principal line, a leaf far below alpha keeps its
            // evaluation: only a win by fours could still lift it, and a
            // side that far behind seldom has one worth the look.
            if (!pvNode && eval + kLeafBehindMargin <= alpha)
                return eval;
            const int win = vcfScore(pos, ply, st);
            const int score = win ? win : eval;
            if (!st->stopped)
                ttStore(st, key, score, kNoCell, depth, kBoundExact, ply);
            return score;
        }
        if (level == 1) {
            const int win = vcfScore(pos, ply, st);
            if (win)
                return win;
        }
    }
    // Step 4. A pass, to see whether the position holds without a move.
    if (!pvNode && level == 0 && depth >= kNullMinDepth && ply > 0 && !st->passed[ply] && beta > -kMateBound &&
        beta < kMateBound && mayPass(*pos) && evaluatePosition(*pos) >= beta) {
        const int r = 3 + depth / 4;
        pos->sideToMove ^= 1;
        st->passed[ply + 1] = true;
        const int score = -pvs(pos, -beta, -beta + 1, depth - r > 0 ? depth - r : 0, ply + 1, false, !cutNode, st);
        st->passed[ply + 1] = false;
        pos->sideToMove ^= 1;
        if (st->stopped)
            return 0;
        if (score >= beta)
            return score < kMateBound ? score : beta;
    }
    // A position far below alpha near the horizon gets only a leaf's look,
    // its own win by fours: a ply or two from the end, no quiet move or
    // three is likely to make up that much.
    if (!pvNode && level == 0 && depth <= kRazorDepth && ply > 0 && alpha > -kMateBound && alpha < kMateBound &&
        evaluatePosition(*pos) + kRazorMargin * depth <= alpha) {
        const int win = vcfScore(pos, ply, st);
        return win ? win : clampEval(evaluatePosition(*pos));
    }
    // A node the table knows no move for would order its moves blind: it
    // is searched a ply shallower, and the next visit finds the move.
    if (ttMove == kNoCell && level == 0 && depth >= kIirDepth && ply > 0)
        depth--;
    // Step 5. The moves.
    MovePick pick;
    pickStart(&pick, *pos, PickHints{ttMove, {st->killer[ply][0], st->killer[ply][1]}, st->history[us]});
    const bool mayPrune = !pvNode && level == 0 && ply > 0 && alpha > -kMateBound && alpha < kMateBound;
    const int staticEval = mayPrune ? evaluatePosition(*pos) : 0;
    const bool futile = mayPrune && depth <= kFutilityDepth && staticEval + kFutilityMargin * depth <= alpha;
    const int lateMoves = kLateMovesBase + depth * depth;
    // A cut node whose evaluation clears beta by a wide margin will most
    // likely cut whatever it plays: its moves but fours are searched a ply
    // shallower.
    const bool likelyCut = mayPrune && cutNode && staticEval >= beta + kFailHighMargin + kFailHighPerPly * depth;
    const int alphaIn = alpha;
    int best = -kInfinity;
    int bestMove = kNoCell;
    int tried = 0, quietTried = 0;
    for (int move = pickNext(&pick); move != kNoCell; move = pickNext(&pick)) {
        if (!pick.forced && ply > 0 && tried >= kMaxQuietMoves)
            break;
        if (ply == 0 && st->limits->rootMoves && !st->limits->rootMoves[move])
            continue;
        const bool quiet =
            !pick.forced && pos->threat[us][move] < kThreatThree && pos->threat[us ^ 1][move] < kThreatThree;
        if (quiet && mayPrune && tried > 0 && (futile || (depth <= kPruneDepth && quietTried >= lateMoves))) {
            continue;
        }
        // Late in a shallow node, a move that makes no four is not tried,
        // quiet or not: threes and their blocks are most of a node's moves.
        if (mayPrune && depth <= kThreatPruneDepth && tried >= kLateThreatsBase + depth * depth &&
            threatAt(*pos, us, move) < kThreatFour)
            continue;
        // Past the horizon a straight four to come is answered by blocking
        // it: a four of our own elsewhere only puts the answer off, and
        // each costs the other side's block and another look at the three.
        if (depth <= 0 && level == 1 && us != pos->renjuBlack && threatAt(*pos, us ^ 1, move) < kThreatFour)
            continue;
        const bool makesFour = pos->threat[us][move] >= kThreatFour;
        const bool delaying = level == 1 && threatAt(*pos, us ^ 1, move) < kThreatFour;
        int newDepth = depth - 1;
        if (pick.forced && pick.count + (pick.ttMove != kNoCell) == 1)
            newDepth = depth;
        else if (likelyCut && !makesFour && depth >= 2)
            newDepth = depth - 2;
        positionMake(pos, move);
        int score;
        if (tried == 0) {
            score = -pvs(pos, -beta, -alpha, newDepth, ply + 1, pvNode, !pvNode && !cutNode, st);
        } else {
            // A three made or stopped is searched less too, by a ply less
            // than a quiet move; a four never is, but for one that leaves
            // a straight four to come unblocked: it only puts the answer
            // off, and most of the time the block that follows meets the
            // same three again.
            int reduction = 0;
            if (depth >= kReduceFromDepth && !pick.forced && !makesFour) {
                reduction = reductionOf(depth, tried, pvNode, st->history[us][move]) - !quiet;
                reduction = reduction < 0 ? 0 : reduction;
            } else if (depth >= kDelayReduceFromDepth && delaying) {
                reduction = kDelayReduction;
            }
            const int reduced = newDepth - reduction > 0 ? newDepth - reduction : 0;
            score = -pvs(pos, -alpha - 1, -alpha, reduced, ply + 1, false, true, st);
            if (score > alpha && reduced < newDepth)
                score = -pvs(pos, -alpha - 1, -alpha, newDepth, ply + 1, false, !cutNode, st);
            if (score > alpha && score < beta && pvNode)
                score = -pvs(pos, -beta, -alpha, newDepth, ply + 1, true, false, st);
        }
        positionUndo(pos);
        tried++;
        quietTried += quiet;
        if (st->stopped)
            return 0;
        if (score > best) {
            best = score;
            bestMove = move;
            if (score > alpha) {
                alpha = score;
                setPv(st, ply, move);
                if (ply == 0)
                    st->rootScore = score;
                if (alpha >= beta) {
                    if (quiet)
                        rememberCut(st, *pos, move, depth, ply);
                    break;
                }
            }
        }
    }
    // No move: a full board, a draw; or renju's black with only forbidden
    // cells (by the full check) to answer a threat, a loss: a five to block
    // wins at once, a straight four to come two moves later.
    if (bestMove == kNoCell) {
        if (tried > 0 || us != pos->renjuBlack || level == 0)
            return 0;
        return level == 2 ? -(kMate - ply - 1) : -(kMate - ply - 4);
    }
    ttStore(st, key, best, bestMove, depth, best >= beta ? kBoundLower : best > alphaIn ? kBoundExact : kBoundUpper,
            ply);
    return best;
}

static int searchIteration(Position *pos, int depth, int lastScore, SearchState *st)
{
    if (depth < kAspirationFrom || lastScore > kMateBound || lastScore < -kMateBound)
        return pvs(pos, -kInfinity, kInfinity, depth, 0, true, false, st);
    int window = kAspirationWindow;
    for (;;) {
        const int alpha = lastScore - window, beta = lastScore + window;
        const int score = pvs(pos, alpha, beta, depth, 0, true, false, st);
        if (st->stopped || (score > alpha && score < beta))
            return score;
        window *= kAspirationGrowth;
        if (window > kAspirationMax)
            return pvs(pos, -kInfinity, kInfinity, depth, 0, true, false, st);
    }
}

static int softPercent(int depth, bool changed, int stableFor, int score, int lastScore)
{
    if (depth < kTimeTrendFrom)
        return 100;
    int percent = changed ? kUnstablePercent : stableFor >= kStableIterations ? kStablePercent : 100;
    if (score < lastScore - kFallingScore && percent < kFallingPercent)
        percent = kFallingPercent;
    return percent;
}

static void keepIteration(const SearchState *st, int score, int depth, SearchOutcome *out)
{
    out->move = st->pv[0][0];
    out->score = score;
    out->depth = depth;
    out->selDepth = st->selDepth;
    out->pvLength = st->pvLength[0] < kStrongMaxPv ? st->pvLength[0] : kStrongMaxPv;
    for (int i = 0; i < out->pvLength; i++)
        out->pv[i] = st->pv[0][i];
}

void searchRun(SearchContext *ctx, Position *pos, const SearchLimits &limits, SearchOutcome *out)
{
    SearchState *st = &ctx->state;
    st->ctx = ctx;
    st->limits = &limits;
    st->nodes = 0;
    st->nextCheck = kCheckEvery;
    st->stopped = false;
    st->selDepth = 0;
    std::memset(st->passed, 0, sizeof(st->passed));
    ctx->table.age++;
    // Contexts in other threads may start their first searches at once:
    // the shared table is filled by the first, before any reads it.
    static const bool reductionsFilled = fillReductions();
    (void)reductionsFilled;
    // Killers and history start afresh each think: only the table carries
    // over, and a think under depth or node limits empties that too.
    std::memset(st->killer, 0xff, sizeof(st->killer));
    std::memset(st->history, 0, sizeof(st->history));
    out->move = kNoCell;
    out->score = 0;
    out->depth = 0;
    out->selDepth = 0;
    out->pvLength = 0;
    const int maxDepth = limits.maxDepth > 0 ? limits.maxDepth : kMaxPly - 4;
    int lastScore = 0, stableFor = 0;
    for (int depth = 1; depth <= maxDepth; depth++) {
        const int score = searchIteration(pos, depth, lastScore, st);
        if (st->stopped) {
            // Cut short, the iteration had still searched its best move
            // fully and found it better than the first: a deeper look beats
            // the last finished one.
            if (st->pvLength[0] > 0 && st->pv[0][0] != out->move) {
                keepIteration(st, st->rootScore, out->depth, out);
            }
            break;
        }
        if (st->pvLength[0] == 0)
            break;
        const bool changed = st->pv[0][0] != out->move;
        stableFor = changed ? 0 : stableFor + 1;
        const int percent = softPercent(depth, changed, stableFor, score, lastScore);
        lastScore = score;
        keepIteration(st, score, depth, out);
        if (score > kMateBound)
            break;
        if (limits.maxNodes && st->nodes >= limits.maxNodes)
            break;
        if (limits.useClock && clockNowMs() - limits.startMs >= limits.softMs * percent / 100)
            break;
    }
    out->nodes = st->nodes;
}

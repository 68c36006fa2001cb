// Judging a game: every position goes to each engine once, and each move
// is judged from the positions before and after it, with the win-by-fours
// solver asked about the mover before the move and about the opponent after
// it, all under the game's rule.
#include "moveReview.h"

#include <cmath>
#include <cstring>

#include "analysis.h"
#include "fastSearch.h"
#include "strong/context.h"
#include "strong/position.h"
#include "strong/renju.h"
#include "strong/search.h"
#include "strong/vcf.h"

// The first `count` moves of `game`, [x][y] 1 for black's stones when
// `blackView`, else for white's, and -1 for the other side's.
static void boardOf(const ReviewGame &game, int count, bool blackView, Board &board)
{
    std::memset(board, 0, sizeof(Board));
    for (int i = 0; i < count; i++)
        board[game.moves[i].x][game.moves[i].y] = (i % 2 == 0) == blackView ? 1 : -1;
}

// The review thinks in the engine's own context, and its positions keep
// their renju verdicts with the think's.
static ForbiddenCache *reviewVerdicts()
{
    return &strongDefaultContext()->forbiddenCache;
}

static bool sameCell(Coord a, Coord b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether side 1 of `board`, to move, wins by fours; the proof into `line`
// when it is not null.
static bool winsByFours(const ReviewGame &game, const Board &board, ReviewLine *line)
{
    static Position pos;
    positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
    vcfClear(strongDefaultContext());
    static VcfLine proof;
    const bool win = vcfSolve(strongDefaultContext(), &pos, kProofFours, kProofNodes, &proof, nullptr);
    if (win && line) {
        line->length = proof.length < kReviewMaxLine ? proof.length : kReviewMaxLine;
        for (int i = 0; i < line->length; i++)
            line->cells[i] = Coord{cellX(proof.cells[i]), cellY(proof.cells[i])};
    }
    return win;
}

// Whether `move` by side 1 of `board` keeps a win by fours: it makes a
// five, or a four the other side cannot block at once, or a four after
// whose one block side 1 still wins by fours.
static bool keepsWinByFours(const ReviewGame &game, const Board &board, Coord move)
{
    static Position pos;
    positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
    vcfClear(strongDefaultContext());
    positionMake(&pos, cellOf(move.x, move.y));
    if (lastMoveWon(pos))
        return true;
    if (pos.threatCount[1][kThreatFive] > 0 || pos.threatCount[0][kThreatFive] == 0)
        return false;
    const int block = findThreat(pos, 0, kThreatFive);
    if (pos.threatCount[0][kThreatFive] >= 2 || !positionMayPlay(pos, block))
        return true;
    positionMake(&pos, block);
    return vcfSolve(strongDefaultContext(), &pos, kProofFours, kProofNodes, nullptr, nullptr);
}

// Whether `move`, played by the side to move at `index`, is renju's
// forbidden move for black.
static bool forbiddenAt(const ReviewGame &game, int index, Coord move)
{
    if (game.rule != kRuleRenju || index % 2 != 0)
        return false;
    static Board board;
    static Position pos;
    boardOf(game, index, true, board);
    positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
    return renjuForbidden(pos.stone, cellOf(move.x, move.y), 1);
}

// Whether the opponent of the mover at `index` wins by fours once `move`
// is played there; a move that wins at once leaves it nothing, and a
// forbidden one loses at once.
static bool opponentWinsAfter(const ReviewGame &game, int index, Coord move, ReviewLine *line)
{
    const bool black = index % 2 == 0;
    static Board after;
    static Position pos;
    boardOf(game, index, black, after);
    positionSetUnderRule(&pos, after, game.side, game.rule, reviewVerdicts());
    positionMake(&pos, cellOf(move.x, move.y));
    if (lastMoveWon(pos))
        return false;
    if (forbiddenAt(game, index, move)) {
        if (line)
            line->length = 0;
        return true;
    }
    boardOf(game, index, !black, after);
    after[move.x][move.y] = -1;
    return winsByFours(game, after, line);
}

// The design engine's move and value for side 1 of `board`, and its value
// of `next` when that is among its candidates.
static bool designVerdict(const Board &board, int side, Coord next, bool hasNext, PositionReview *p)
{
    static AnalysisPosition position;
    static AnalysisResult analysis;
    position.size = side;
    std::memcpy(position.board, board, sizeof(Board));
    if (!analysePosition(position, kTurnDepth, kTurnWidth, &analysis))
        return false;
    p->designMove = analysis.move;
    p->designValue = analysis.score;
    for (int i = 0; hasNext && i < analysis.candidateNum; i++)
        if (sameCell(analysis.candidates[i].cell, next)) {
            p->playedValued = true;
            p->playedValue = analysis.candidates[i].value;
        }
    return true;
}

// Whether the game ended with move `count` - 1: a five under the rule, or
// renju's forbidden move for black; `sideToMoveWon` for the latter.
static bool endedBy(const ReviewGame &game, int count, bool *sideToMoveWon)
{
    *sideToMoveWon = false;
    if (count == 0)
        return false;
    const Coord last = game.moves[count - 1];
    if (forbiddenAt(game, count - 1, last)) {
        *sideToMoveWon = true;
        return true;
    }
    static Board board;
    static Position pos;
    boardOf(game, count - 1, (count - 1) % 2 == 0, board);
    positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
    positionMake(&pos, cellOf(last.x, last.y));
    return lastMoveWon(pos);
}

// One ply further back: a proved score's distance grows by one, and the
// view turns to the other side.
static int plyBack(int score)
{
    if (score > kMateBound)
        return -(score - 1);
    if (score < -kMateBound)
        return -(score + 1);
    return -score;
}

// While the side to move of `board` (1) has no five of its own and must
// block the other side's one five, plays the block and turns the board to
// the other side. The blocks go into `blocks`; returns how many. `lost`
// when renju's black cannot block on a legal cell.
static int playForcedBlocks(const ReviewGame &game, Board &board, Coord *blocks, bool *lost)
{
    static Position pos;
    *lost = false;
    int n = 0;
    while (n < kStrongMaxPv / 2) {
        positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
        const int us = pos.sideToMove;
        if (pos.threatCount[us][kThreatFive] > 0 || pos.threatCount[us ^ 1][kThreatFive] != 1)
            break;
        const int block = findThreat(pos, us ^ 1, kThreatFive);
        if (block == kNoCell)
            break;
        if (!positionMayPlay(pos, block)) {
            *lost = true;
            break;
        }
        const Coord c{cellX(block), cellY(block)};
        board[c.x][c.y] = 1;
        for (int x = 0; x < game.side; x++)
            for (int y = 0; y < game.side; y++)
                board[x][y] = -board[x][y];
        blocks[n++] = c;
    }
    return n;
}

// Ostrel Strong's think on side 1 of `board`.
static void strongOn(const ReviewGame &game, const Board &board, const ReviewLimits &limits, StrongResult *result)
{
    const int callerSize = size;
    size = game.side;
    StrongLimits strong{};
    strong.turnMs = limits.strongDepth > 0 ? -1 : limits.budgetMs;
    strong.matchMs = 0;
    strong.timeLeftMs = -1;
    strong.maxDepth = limits.strongDepth;
    strong.rule = game.rule;
    // A short think fills little of a table: the smallest one is cleared
    // at once where the default one takes a second and a half in a
    // browser's fresh engine.
    strong.memoryBytes = kStrongMinMemory;
    strongThink(board, strong, result);
    size = callerSize;
}

// The think on the position the forced blocks lead to, read back as the
// position's own: the blocks first in its line, its score carried back
// over them.
static void scorePosition(const ReviewGame &game, const Board &board, const ReviewLimits &limits, PositionReview *p)
{
    static Board after;
    static Coord blocks[kStrongMaxPv];
    std::memcpy(after, board, sizeof(Board));
    bool lost = false;
    const int n = playForcedBlocks(game, after, blocks, &lost);
    static StrongResult inner;
    std::memset(&inner, 0, sizeof(inner));
    strongOn(game, after, limits, &inner);
    // Renju's black, to block on a forbidden cell only, loses to the five.
    if (lost)
        inner.score = -(kMate - 2);
    p->byThreats = !lost && (inner.score == kVctWinScore || inner.score == -kVctWinScore);
    StrongResult &r = p->strong;
    r = inner;
    int score = inner.score;
    for (int i = 0; i < n; i++)
        score = plyBack(score);
    r.score = score;
    p->forcedBlocks = n;
    if (n == 0)
        return;
    r.pvLength = 0;
    for (int i = 0; i < n; i++)
        r.pv[r.pvLength++] = blocks[i];
    for (int i = 0; i < inner.pvLength && r.pvLength < kStrongMaxPv; i++)
        r.pv[r.pvLength++] = inner.pv[i];
    r.move = blocks[0];
}

bool reviewPosition(const ReviewGame &game, int count, const ReviewLimits &limits, PositionReview *p)
{
    std::memset(p, 0, sizeof(*p));
    p->count = count;
    bool sideToMoveWon = false;
    if (endedBy(game, count, &sideToMoveWon)) {
        p->over = true;
        p->strong.score = sideToMoveWon ? kMate : -kMate;
        p->strong.move = p->designMove = Coord{-1, -1};
        return true;
    }
    static Board board;
    boardOf(game, count, count % 2 == 0, board);
    const bool hasNext = count < game.count;
    if (!designVerdict(board, game.side, hasNext ? game.moves[count] : Coord{-1, -1}, hasNext, p))
        return false;
    scorePosition(game, board, limits, p);
    return true;
}

double winningChance(int score)
{
    if (score > kMateBound)
        return 1.0;
    if (score < -kMateBound)
        return 0.0;
    return 1.0 / (1.0 + std::exp(-score / kChanceScale));
}

int classifyMove(const MoveFacts &f, double *loss)
{
    const double before = winningChance(f.scoreBefore);
    const double after = f.forbidden ? 0.0 : winningChance(f.scoreAfter);
    *loss = f.playedBest || after >= before ? 0.0 : before - after;
    int c = kClassBest;
    for (int k = kMoveClasses - 1; k > kClassBest; k--)
        if (*loss >= kClassLeastLoss[k]) {
            c = k;
            break;
        }
    if (f.forbidden || f.allowedWin)
        c = kClassBlunder;
    // A win by fours let go is a blunder unless a proved win is still there.
    if (f.missedWin)
        c = f.scoreAfter > kMateBound ? (c < kClassInaccuracy ? kClassInaccuracy : c) : kClassBlunder;
    return c;
}

void judgeMove(const ReviewGame &game, int index, const PositionReview &before, const PositionReview &after,
               MoveReview *r)
{
    std::memset(r, 0, sizeof(*r));
    r->number = index + 1;
    r->black = index % 2 == 0;
    r->played = game.moves[index];
    r->designMove = before.designMove;
    r->designValue = before.designValue;
    r->playedValued = before.playedValued;
    r->playedValue = before.playedValue;
    r->strong = before.strong;
    r->byThreats = before.byThreats;
    r->scoreAfter = plyBack(after.strong.score);

    static Board mover;
    boardOf(game, index, r->black, mover);
    r->forbidden = forbiddenAt(game, index, r->played);
    r->moverHadWin = winsByFours(game, mover, &r->moverWin);
    r->keepsWin = r->moverHadWin && !r->forbidden && keepsWinByFours(game, mover, r->played);
    r->opponentHasWin = !r->forbidden && opponentWinsAfter(game, index, r->played, &r->opponentWin);
    // The win was allowed, not already there, when an engine's move avoids it.
    const Coord others[2] = {before.strong.move, before.designMove};
    for (const Coord &c : others)
        if (r->opponentHasWin && !r->avoided && c.x >= 0 && !sameCell(c, r->played) &&
            !opponentWinsAfter(game, index, c, nullptr)) {
            r->avoided = true;
            r->avoidedBy = c;
        }
    const bool missed = r->moverHadWin && !r->keepsWin;
    const bool blunder = r->opponentHasWin && r->avoided;
    r->verdict = r->forbidden              ? "forbidden"
                 : missed && blunder       ? "win missed, blunder"
                 : missed                  ? "win missed"
                 : blunder                 ? "blunder"
                                           : "plain";
    const MoveFacts facts{before.strong.score, r->scoreAfter, sameCell(before.strong.move, r->played),
                          r->forbidden, missed, blunder};
    r->moveClass = classifyMove(facts, &r->loss);
    r->chanceBefore = winningChance(facts.scoreBefore);
    r->chanceAfter = r->forbidden ? 0.0 : winningChance(facts.scoreAfter);
}

bool reviewMove(const ReviewGame &game, int index, const ReviewLimits &limits, MoveReview *r)
{
    static PositionReview before, after;
    if (!reviewPosition(game, index, limits, &before) || !reviewPosition(game, index + 1, limits, &after))
        return false;
    judgeMove(game, index, before, after, r);
    return true;
}

void summariseMove(const MoveReview &r, SideSummary *side)
{
    side->moves++;
    side->classes[r.moveClass]++;
    side->keptSum += 1.0 - r.loss;
}

double sideAccuracy(const SideSummary &side)
{
    return side.moves == 0 ? 100.0 : 100.0 * side.keptSum / side.moves;
}

int reviewForbiddenCells(const ReviewGame &game, int count, Coord *cells)
{
    if (game.rule != kRuleRenju)
        return 0;
    static Board board;
    static Position pos;
    boardOf(game, count, true, board);
    positionSetUnderRule(&pos, board, game.side, game.rule, reviewVerdicts());
    int n = 0;
    for (int x = 0; x < game.side; x++)
        for (int y = 0; y < game.side; y++)
            if (board[x][y] == 0 && renjuForbidden(pos.stone, cellOf(x, y), 1))
                cells[n++] = Coord{x, y};
    return n;
}

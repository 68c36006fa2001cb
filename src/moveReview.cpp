// Judging one move of a game: the mover's board goes to each engine, and the
// win-by-fours solver is asked about the mover before the move and about
// the opponent after it, all under the game's rule.
#include "moveReview.h"

#include <cstring>

#include "analysis.h"
#include "fastSearch.h"
#include "strong/position.h"
#include "strong/renju.h"
#include "strong/vcf.h"

// The first `count` moves of `game`, [x][y] 1 for black's stones when
// `blackView`, else for white's, and -1 for the other side's.
static void boardOf(const ReviewGame &game, int count, bool blackView, Board &board)
{
    std::memset(board, 0, sizeof(Board));
    for (int i = 0; i < count; i++)
        board[game.moves[i].x][game.moves[i].y] = (i % 2 == 0) == blackView ? 1 : -1;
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
    positionSetUnderRule(&pos, board, game.side, game.rule);
    vcfClear();
    static VcfLine proof;
    const bool win = vcfSolve(&pos, kProofFours, kProofNodes, &proof, nullptr);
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
    positionSetUnderRule(&pos, board, game.side, game.rule);
    vcfClear();
    positionMake(&pos, cellOf(move.x, move.y));
    if (lastMoveWon(pos))
        return true;
    if (pos.threatCount[1][kThreatFive] > 0 || pos.threatCount[0][kThreatFive] == 0)
        return false;
    const int block = findThreat(pos, 0, kThreatFive);
    if (pos.threatCount[0][kThreatFive] >= 2 || !positionMayPlay(pos, block))
        return true;
    positionMake(&pos, block);
    return vcfSolve(&pos, kProofFours, kProofNodes, nullptr, nullptr);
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
    positionSetUnderRule(&pos, board, game.side, game.rule);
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
    positionSetUnderRule(&pos, after, game.side, game.rule);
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

// The design engine's move and value, and its value of the move played.
static bool designVerdict(const Board &mover, int side, MoveReview *r)
{
    static AnalysisPosition position;
    static AnalysisResult analysis;
    position.size = side;
    std::memcpy(position.board, mover, sizeof(Board));
    if (!analysePosition(position, kTurnDepth, kTurnWidth, &analysis))
        return false;
    r->designMove = analysis.move;
    r->designValue = analysis.score;
    for (int i = 0; i < analysis.candidateNum; i++)
        if (sameCell(analysis.candidates[i].cell, r->played)) {
            r->playedValued = true;
            r->playedValue = analysis.candidates[i].value;
        }
    return true;
}

bool reviewMove(const ReviewGame &game, int index, const ReviewLimits &limits, MoveReview *r)
{
    std::memset(r, 0, sizeof(*r));
    r->number = index + 1;
    r->black = index % 2 == 0;
    r->played = game.moves[index];
    static Board mover;
    boardOf(game, index, r->black, mover);
    if (!designVerdict(mover, game.side, r))
        return false;

    const int callerSize = size;
    size = game.side;
    StrongLimits strong{};
    strong.turnMs = limits.strongDepth > 0 ? -1 : limits.budgetMs;
    strong.matchMs = 0;
    strong.timeLeftMs = -1;
    strong.maxDepth = limits.strongDepth;
    strong.rule = game.rule;
    strongThink(mover, strong, &r->strong);
    size = callerSize;

    r->forbidden = forbiddenAt(game, index, r->played);
    r->moverHadWin = winsByFours(game, mover, &r->moverWin);
    r->keepsWin = r->moverHadWin && !r->forbidden && keepsWinByFours(game, mover, r->played);
    r->opponentHasWin = !r->forbidden && opponentWinsAfter(game, index, r->played, &r->opponentWin);
    // The win was allowed, not already there, when an engine's move avoids it.
    const Coord others[2] = {r->strong.move, r->designMove};
    for (const Coord &c : others)
        if (r->opponentHasWin && !r->avoided && !sameCell(c, r->played) &&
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
    return true;
}

int reviewForbiddenCells(const ReviewGame &game, int count, Coord *cells)
{
    if (game.rule != kRuleRenju)
        return 0;
    static Board board;
    static Position pos;
    boardOf(game, count, true, board);
    positionSetUnderRule(&pos, board, game.side, game.rule);
    int n = 0;
    for (int x = 0; x < game.side; x++)
        for (int y = 0; y < game.side; y++)
            if (board[x][y] == 0 && renjuForbidden(pos.stone, cellOf(x, y), 1))
                cells[n++] = Coord{x, y};
    return n;
}

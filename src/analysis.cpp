// The engine's account of one move decision, read off the same search the
// move commands run: a session on the position, each root candidate valued
// exactly, then the line of best replies walked down through the session's
// table.
#include "analysis.h"

#include <chrono>

#include "evaluate.h"
#include "fastSearch.h"
#include "search.h"

namespace {

// The line geometry and board side of whoever called, put back on return.
struct SavedGeometry {
    int size;
    Coord start[kDirections][kMaxLines];
    int startNum[kDirections];
};

void saveGeometry(SavedGeometry &saved)
{
    saved.size = size;
    for (int d = 0; d < kDirections; d++) {
        saved.startNum[d] = startNum[d];
        for (int k = 0; k < kMaxLines; k++)
            saved.start[d][k] = start[d][k];
    }
}

void restoreGeometry(const SavedGeometry &saved)
{
    size = saved.size;
    for (int d = 0; d < kDirections; d++) {
        startNum[d] = saved.startNum[d];
        for (int k = 0; k < kMaxLines; k++)
            start[d][k] = saved.start[d][k];
    }
}

bool validSettings(const AnalysisPosition &position, int depth, int width)
{
    if (position.size < 1 || position.size > kMaxSide)
        return false;
    if (depth < 2 || depth > kMaxAnalysisDepth || depth % 2 != 0)
        return false;
    if (width < 1 || width > kMaxWidth)
        return false;
    for (int x = 0; x < position.size; x++)
        for (int y = 0; y < position.size; y++)
            if (position.board[x][y] < -1 || position.board[x][y] > 1)
                return false;
    return true;
}

void clearResult(AnalysisResult &r)
{
    r.hasMove = 0;
    r.move = Coord{-1, -1};
    r.score = 0;
    r.reason = kNotForced;
    r.reasonCellNum = 0;
    r.candidateNum = 0;
    r.lineLength = 0;
    r.lineEndsForced = 0;
    for (auto &column : r.pointScore)
        for (int &cell : column)
            cell = 0;
    r.nodes = 0;
    r.milliseconds = 0;
}

void addLineMove(AnalysisResult &r, Board &board, Coord cell, int side)
{
    r.line[r.lineLength++] = cell;
    board[cell.x][cell.y] = side;
}

// A root decided by a forced rule: its cell is the move, the only
// candidate and the whole line, with the rule's value; nothing is searched.
void fillForcedRoot(AnalysisResult &r, Coord cell, int value, ForcedReason reason)
{
    r.hasMove = 1;
    r.move = cell;
    r.score = value;
    r.reason = reason;
    r.reasonCellNum = 1;
    r.reasonCells[0] = cell;
    r.candidateNum = 1;
    r.candidates[0] = AnalysisCandidate{cell, r.pointScore[cell.x][cell.y], value};
    r.line[0] = cell;
    r.lineLength = 1;
    r.lineEndsForced = 1;
}

// Every root candidate's exact value; the first with the highest value is
// the move, the rule the search itself follows. No value lies beyond a win
// or a loss (kFullWindow rests on the same fact), so a window reaching just
// to them is as good as a full one: a value that fails at either edge is
// that edge. It spares every node that has found a win for its side from
// trying its other moves, which a full window would not.
void valueCandidates(AnalysisResult &r, int depth)
{
    for (int i = 0; i < r.candidateNum; i++) {
        AnalysisCandidate &c = r.candidates[i];
        searchMakeMove(c.cell, 1);
        c.value = searchValue(depth - 1, -kWinScore, kWinScore);
        searchUnmakeMove(c.cell, 1);
        if (i == 0 || c.value > r.score) {
            r.score = c.value;
            r.move = c.cell;
        }
    }
    r.hasMove = 1;
}

// The first of `side`'s candidates at a node with `remaining` plies whose
// exact value is `value`: a null window around the value tells it, the
// table having most of the answers already. False when none matches, which
// an exact value rules out.
bool bestReply(int side, int remaining, int value, Coord *reply)
{
    Coord cand[kMaxWidth];
    const int num = searchCandidates(side, cand);
    for (int i = 0; i < num; i++) {
        searchMakeMove(cand[i], side);
        const int v = searchValue(remaining - 1, value - 1, value + 1);
        searchUnmakeMove(cand[i], side);
        if (v == value) {
            *reply = cand[i];
            return true;
        }
    }
    return false;
}

// Walks from the root move down the replies that keep the root's value,
// until the depth runs out, a forced rule decides a node (its cell ends
// the line) or no move is left. The session's moves are taken back after.
void walkLine(AnalysisResult &r, const Board &root, int depth)
{
    Board board = {};
    copyBoard(root, board);
    addLineMove(r, board, r.move, 1);
    searchMakeMove(r.move, 1);
    int remaining = depth - 1;
    for (;;) {
        const int side = remaining % 2 == 0 ? 1 : -1;
        Coord cell{0, 0};
        int value = 0;
        if (decidingRule(board, side, &cell, &value) != kNotForced) {
            addLineMove(r, board, cell, side);
            r.lineEndsForced = 1;
            break;
        }
        if (remaining == 0 || !bestReply(side, remaining, r.score, &cell))
            break;
        addLineMove(r, board, cell, side);
        searchMakeMove(cell, side);
        remaining--;
    }
    // Taken back last first; a forced final move was never made.
    const int made = r.lineLength - r.lineEndsForced;
    for (int i = made - 1; i >= 0; i--)
        searchUnmakeMove(r.line[i], i % 2 == 0 ? 1 : -1);
}

// Step order of the search's root: the three rules that decide it
// outright, then the candidates of pickPoint, each searched.
void analyse(const Board &board, int depth, int width, AnalysisResult &r)
{
    scorePoints(board, r.pointScore);
    if (countEmpty(board) == 0)
        return;  // no move: the move commands answer that the board is full

    Coord cell{0, 0};
    int value = 0;
    const ForcedReason reason = decidingRule(board, 1, &cell, &value);
    if (reason != kNotForced) {
        fillForcedRoot(r, cell, value, reason);
        r.nodes = 1;
        return;
    }

    searchBegin(board, width);
    Coord cand[kMaxWidth];
    r.candidateNum = searchCandidates(1, cand);
    Coord three[3];
    const int blocks = searchToFourPoint(board, -1, three);
    if (blocks) {
        r.reason = kBlockThree;
        r.reasonCellNum = blocks;
        for (int i = 0; i < blocks; i++)
            r.reasonCells[i] = three[i];
    }
    for (int i = 0; i < r.candidateNum; i++)
        r.candidates[i] = AnalysisCandidate{cand[i], r.pointScore[cand[i].x][cand[i].y], 0};
    valueCandidates(r, depth);
    walkLine(r, board, depth);
    r.nodes = searchNodeCount();
}

}  // namespace

int analysePosition(const AnalysisPosition &position, int depth, int width, AnalysisResult *result)
{
    if (!validSettings(position, depth, width))
        return 0;
    const auto started = std::chrono::steady_clock::now();
    SavedGeometry saved;
    saveGeometry(saved);
    size = position.size;
    init();

    // Only the in-play corner is read; the rest of the array stays empty so
    // that nothing outside it can count.
    Board board;
    for (auto &column : board)
        for (int &cell : column)
            cell = 0;
    copyBoard(position.board, board);
    clearResult(*result);
    analyse(board, depth, width, *result);

    restoreGeometry(saved);
    result->milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return 1;
}

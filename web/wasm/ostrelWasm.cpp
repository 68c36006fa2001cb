// The browser's way into the engine: C functions a Web Worker calls through
// emscripten. Protocol text goes through the very command loop the engine
// binary runs, over in-memory streams, so the page gets exactly the replies a
// manager would; the analysis comes back as one JSON text. Each function
// returns a pointer to text that stays valid until the next call.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis.h"
#include "fastSearch.h"
#include "protocol.h"
#include "search.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"

namespace {

std::string gReply;

// Ostrel Strong behind the move commands, as its own binary has it: the
// manager's clock settings are the search's limits, so INFO timeout_turn is
// the page's think time.
Coord strongMove(const Board &board, MoveCommand, const GameInfo &info)
{
    StrongLimits limits{};
    limits.turnMs = info.timeout_turn;
    limits.matchMs = info.timeout_match;
    limits.timeLeftMs = info.time_left;
    limits.memoryBytes = info.max_memory;
    StrongResult result;
    strongThink(board, limits, &result);
    return result.move;
}

// Runs `write` against a memory stream and keeps what it wrote in gReply.
template <typename Write>
const char *captureOutput(Write write)
{
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    if (!out) {
        gReply.clear();
        return gReply.c_str();
    }
    write(out);
    fclose(out);
    gReply.assign(text ? text : "", length);
    free(text);
    return gReply.c_str();
}

const char *reasonName(ForcedReason reason)
{
    switch (reason) {
    case kCompleteFive: return "completeFive";
    case kBlockFive: return "blockFive";
    case kExtendThree: return "extendThree";
    case kBlockThree: return "blockThree";
    case kNotForced: break;
    }
    return "none";
}

void appendCell(std::string &json, Coord c)
{
    json += '[' + std::to_string(c.x) + ',' + std::to_string(c.y) + ']';
}

std::string analysisJson(const AnalysisResult &r, int size, int depth, int width)
{
    std::string json = "{\"size\":" + std::to_string(size) + ",\"depth\":" + std::to_string(depth) +
                       ",\"width\":" + std::to_string(width) + ",\"hasMove\":" + std::to_string(r.hasMove);
    json += ",\"move\":";
    appendCell(json, r.move);
    json += ",\"score\":" + std::to_string(r.score);
    json += ",\"reason\":\"";
    json += reasonName(r.reason);
    json += "\",\"reasonCells\":[";
    for (int i = 0; i < r.reasonCellNum; i++) {
        if (i)
            json += ',';
        appendCell(json, r.reasonCells[i]);
    }
    json += "],\"candidates\":[";
    for (int i = 0; i < r.candidateNum; i++) {
        const AnalysisCandidate &c = r.candidates[i];
        if (i)
            json += ',';
        json += "{\"cell\":";
        appendCell(json, c.cell);
        json += ",\"pointScore\":" + std::to_string(c.pointScore) + ",\"value\":" + std::to_string(c.value) + '}';
    }
    json += "],\"line\":[";
    for (int i = 0; i < r.lineLength; i++) {
        if (i)
            json += ',';
        appendCell(json, r.line[i]);
    }
    json += "],\"lineEndsForced\":" + std::to_string(r.lineEndsForced);
    // Indexed [x][y], as the engine indexes its board.
    json += ",\"pointScore\":[";
    for (int x = 0; x < size; x++) {
        json += x ? ",[" : "[";
        for (int y = 0; y < size; y++) {
            if (y)
                json += ',';
            json += std::to_string(r.pointScore[x][y]);
        }
        json += ']';
    }
    json += "],\"nodes\":" + std::to_string(r.nodes);
    char ms[32];
    snprintf(ms, sizeof ms, "%.3f", r.milliseconds);
    json += ",\"milliseconds\":";
    json += ms;
    json += '}';
    return json;
}


// ---------------------------------------------------------------------------
// The review of one move: both engines on the position before it, and the
// win-by-fours solver before and after it, as ostrel-analyse --review
// judges a move.

// A proved win by fours: at most this many fours within this many tried
// ones, Ostrel Strong's own bounds at its root, so a win reported here is
// one the engine sees.
constexpr int kProofFours = 30;
constexpr long long kProofNodes = 200000;

struct ReviewGame {
    int side;
    int count;
    Coord moves[kMaxSide * kMaxSide];
};

// "x,y;x,y;..." into `g`, refusing cells off the board or taken.
bool parseMoves(const char *text, int side, ReviewGame *g)
{
    static bool taken[kMaxSide][kMaxSide];
    memset(taken, 0, sizeof taken);
    g->side = side;
    g->count = 0;
    const char *p = text;
    while (*p) {
        char *end = nullptr;
        const long x = strtol(p, &end, 10);
        if (end == p || *end != ',')
            return false;
        p = end + 1;
        const long y = strtol(p, &end, 10);
        if (end == p || x < 0 || x >= side || y < 0 || y >= side || taken[x][y])
            return false;
        taken[x][y] = true;
        g->moves[g->count++] = Coord{static_cast<int>(x), static_cast<int>(y)};
        p = end;
        if (*p == ';')
            p++;
        else if (*p)
            return false;
    }
    return true;
}

// The first `count` moves, [x][y] 1 for the side `blackView` names, -1 the
// other.
void boardOf(const ReviewGame &g, int count, bool blackView, Board &board)
{
    memset(board, 0, sizeof(Board));
    for (int i = 0; i < count; i++)
        board[g.moves[i].x][g.moves[i].y] = (i % 2 == 0) == blackView ? 1 : -1;
}

// Whether the stone at (x, y) on `board` is part of five or more in a row.
bool makesFive(const Board &board, int side, int x, int y)
{
    static constexpr int kDx[4] = {1, 0, 1, 1};  // index: direction
    static constexpr int kDy[4] = {0, 1, 1, -1};
    const int who = board[x][y];
    for (int d = 0; d < 4; d++) {
        int run = 1;
        for (int sign = -1; sign <= 1; sign += 2)
            for (int k = 1; k < 5; k++) {
                const int cx = x + sign * k * kDx[d], cy = y + sign * k * kDy[d];
                if (cx < 0 || cy < 0 || cx >= side || cy >= side || board[cx][cy] != who)
                    break;
                run++;
            }
        if (run >= 5)
            return true;
    }
    return false;
}

// Whether side 1 of `board`, to move, wins by fours; the proof into `line`.
bool winsByFours(const Board &board, int side, std::string *line)
{
    static Position pos;
    positionSet(&pos, board, side);
    vcfClear();
    VcfLine proof;
    const bool win = vcfSolve(&pos, kProofFours, kProofNodes, &proof, nullptr);
    if (win && line)
        for (int i = 0; i < proof.length; i++) {
            if (i)
                *line += ',';
            appendCell(*line, Coord{cellX(proof.cells[i]), cellY(proof.cells[i])});
        }
    return win;
}

// Whether `move` by side 1 keeps its win by fours: a five, a four the other
// side cannot block at once, or a four after whose one block side 1 still
// wins by fours.
bool keepsWinByFours(const Board &board, int side, Coord move)
{
    static Position pos;
    positionSet(&pos, board, side);
    vcfClear();
    positionMake(&pos, cellOf(move.x, move.y));
    if (lastMoveWon(pos))
        return true;
    if (pos.threatCount[1][kThreatFive] > 0 || pos.threatCount[0][kThreatFive] == 0)
        return false;
    if (pos.threatCount[0][kThreatFive] >= 2)
        return true;
    positionMake(&pos, findThreat(pos, 0, kThreatFive));
    return vcfSolve(&pos, kProofFours, kProofNodes, nullptr, nullptr);
}

// Whether the opponent of the mover at `index` wins by fours once `move` is
// played there; a five of the mover's wins at once instead.
bool opponentWinsAfter(const ReviewGame &g, int index, Coord move, std::string *line)
{
    static Board after;
    const bool black = index % 2 == 0;
    boardOf(g, index, black, after);
    after[move.x][move.y] = 1;
    if (makesFive(after, g.side, move.x, move.y))
        return false;
    boardOf(g, index, !black, after);
    after[move.x][move.y] = -1;
    return winsByFours(after, g.side, line);
}

std::string reviewJson(const ReviewGame &g, int index, int budgetMs)
{
    const bool black = index % 2 == 0;
    const Coord played = g.moves[index];
    static Board mover;
    boardOf(g, index, black, mover);

    static AnalysisPosition position;
    static AnalysisResult analysis;
    position = AnalysisPosition{};
    position.size = g.side;
    memcpy(position.board, mover, sizeof(Board));
    if (!analysePosition(position, kTurnDepth, kTurnWidth, &analysis))
        return "{\"error\":\"the analysis refused the position\"}";
    std::string playedValue = "null";
    for (int i = 0; i < analysis.candidateNum; i++)
        if (analysis.candidates[i].cell.x == played.x && analysis.candidates[i].cell.y == played.y)
            playedValue = std::to_string(analysis.candidates[i].value);

    StrongLimits limits{};
    limits.turnMs = budgetMs;
    limits.matchMs = 0;
    limits.timeLeftMs = -1;
    static StrongResult strong;
    strongThink(mover, limits, &strong);

    std::string moverWin, opponentWin;
    const bool moverHadWin = winsByFours(mover, g.side, &moverWin);
    const bool keepsWin = moverHadWin && keepsWinByFours(mover, g.side, played);
    const bool opponentHasWin = opponentWinsAfter(g, index, played, &opponentWin);
    // A win allowed, not one already there, is one an engine's move avoids.
    bool avoided = false;
    Coord avoidedBy{};
    const Coord others[2] = {strong.move, analysis.move};
    for (const Coord &c : others)
        if (opponentHasWin && !avoided && (c.x != played.x || c.y != played.y) &&
            !opponentWinsAfter(g, index, c, nullptr)) {
            avoided = true;
            avoidedBy = c;
        }
    const bool missed = moverHadWin && !keepsWin;
    const bool blunder = opponentHasWin && avoided;

    std::string json = "{\"number\":" + std::to_string(index + 1) + ",\"played\":";
    appendCell(json, played);
    json += ",\"design\":{\"move\":";
    appendCell(json, analysis.move);
    json += ",\"value\":" + std::to_string(analysis.score) + ",\"playedValue\":" + playedValue + '}';
    json += ",\"strong\":{\"move\":";
    appendCell(json, strong.move);
    json += ",\"score\":" + std::to_string(strong.score) + ",\"depth\":" + std::to_string(strong.depth) +
            ",\"nodes\":" + std::to_string(strong.nodes);
    const int plies = strong.score > kMateBound ? kMate - strong.score
                      : strong.score < -kMateBound ? -(kMate + strong.score) : 0;
    json += ",\"proved\":" + std::to_string(plies) + ",\"pv\":[";
    for (int i = 0; i < strong.pvLength; i++) {
        if (i)
            json += ',';
        appendCell(json, strong.pv[i]);
    }
    json += "]},\"moverWin\":[" + moverWin + "],\"keepsWin\":" + (keepsWin ? "true" : "false");
    json += ",\"opponentWin\":[" + opponentWin + "],\"avoidedBy\":";
    if (avoided)
        appendCell(json, avoidedBy);
    else
        json += "null";
    json += ",\"missed\":";
    json += missed ? "true" : "false";
    json += ",\"blunder\":";
    json += blunder ? "true" : "false";
    json += '}';
    return json;
}

}  // namespace

extern "C" {

// Starts a fresh engine session, as a newly started engine process: the
// default 20 by 20 board, no settings. Returns the start-up line.
EMSCRIPTEN_KEEPALIVE const char *ostrelReset()
{
    static bool warmedUp = false;
    if (!warmedUp) {
        warmUpSearch();
        warmedUp = true;
    }
    protocolReset();
    return captureOutput([](FILE *out) { protocolGreet(out); });
}

// Starts a fresh session with Ostrel Strong behind the move commands, as a
// newly started Ostrel Strong process. Returns its start-up line.
EMSCRIPTEN_KEEPALIVE const char *ostrelResetStrong()
{
    protocolReset();
    protocolSetEngine(ProtocolEngine{"Ostrel Strong", "2026", strongMove, strongNewGame});
    strongNewGame();
    return captureOutput([](FILE *out) { protocolGreet(out); });
}

// Feeds protocol input (one or more whole lines; a BOARD block up to its
// DONE) and returns the reply lines, each ending in "\n". After END the
// session answers nothing until ostrelReset, as an ended process would.
EMSCRIPTEN_KEEPALIVE const char *ostrelProtocol(const char *input)
{
    const size_t length = strlen(input);
    if (length == 0) {
        gReply.clear();
        return gReply.c_str();
    }
    FILE *in = fmemopen(const_cast<char *>(input), length, "r");
    if (!in) {
        gReply.clear();
        return gReply.c_str();
    }
    captureOutput([in](FILE *out) { protocolRun(in, out); });
    fclose(in);
    return gReply.c_str();
}

// Analyses a position with a given depth and width. `cells` holds size *
// size characters, cell (x, y) at y * size + x: '0' empty, '1' a stone of
// the side to move, '2' the other side's. Returns the analysis as JSON, its
// depth and width included, or {"error": ...} when the input is unusable.
EMSCRIPTEN_KEEPALIVE const char *ostrelAnalyse(int size, const char *cells, int depth, int width)
{
    if (size < 1 || size > kMaxSide || strlen(cells) != static_cast<size_t>(size * size)) {
        gReply = "{\"error\":\"bad position\"}";
        return gReply.c_str();
    }
    static AnalysisPosition position;
    static AnalysisResult result;
    position = AnalysisPosition{};
    position.size = size;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const char c = cells[y * size + x];
            if (c != '0' && c != '1' && c != '2') {
                gReply = "{\"error\":\"bad position\"}";
                return gReply.c_str();
            }
            position.board[x][y] = c == '1' ? 1 : c == '2' ? -1 : 0;
        }
    }
    if (!analysePosition(position, depth, width, &result)) {
        gReply = "{\"error\":\"bad settings\"}";
        return gReply.c_str();
    }
    gReply = analysisJson(result, size, depth, width);
    return gReply.c_str();
}

// Analyses a position as the move command `command` ("TURN" or "BOARD")
// searches it, so the page never restates the engine's settings: it reads
// them back from the analysis.
EMSCRIPTEN_KEEPALIVE const char *ostrelAnalyseAs(int size, const char *cells, const char *command)
{
    if (strcmp(command, "TURN") == 0)
        return ostrelAnalyse(size, cells, kTurnDepth, kTurnWidth);
    if (strcmp(command, "BOARD") == 0)
        return ostrelAnalyse(size, cells, kBoardDepth, kBoardWidth);
    gReply = "{\"error\":\"unknown command\"}";
    return gReply.c_str();
}

// Reviews move `index` (0 for the first) of the game `moves` ("x,y;x,y;..."
// on a side by side board, black first): the design engine's move and
// value, Ostrel Strong's move, score and line after thinking `budgetMs`,
// the mover's win by fours before the move and the opponent's after it, and
// whether the move missed a win or allowed one an engine's move avoids.
// Returns JSON, or {"error": ...}. The protocol session's board is left as
// it was.
EMSCRIPTEN_KEEPALIVE const char *ostrelReviewMove(int side, const char *moves, int index, int budgetMs)
{
    static ReviewGame game;
    if (side < 1 || side > kMaxSide || !parseMoves(moves, side, &game) || index < 0 || index >= game.count) {
        gReply = "{\"error\":\"bad game\"}";
        return gReply.c_str();
    }
    const int sessionSize = size;
    size = side;
    gReply = reviewJson(game, index, budgetMs);
    size = sessionSize;
    return gReply.c_str();
}

}  // extern "C"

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
#include "moveReview.h"
#include "protocol.h"
#include "search.h"
#include "strong/lines.h"
#include "strong/search.h"
#include "strong/strong.h"

namespace {

std::string gReply;

// Ostrel Strong behind the move commands, as its own binary has it: the
// manager's clock and rule settings are the search's limits, so INFO
// timeout_turn is the page's think time and INFO rule its rule.
// Its last think is kept for the page's evaluation of the move.
StrongResult gLastThink;
bool gHasLastThink = false;

Coord strongMove(const Board &board, MoveCommand, const GameInfo &info)
{
    strongThink(board, strongLimitsOf(info), &gLastThink);
    gHasLastThink = true;
    return gLastThink.move;
}

// Ostrel Strong's first think sizes its tables, which in the browser takes
// most of a short turn: a think with no time does that at once, so that
// the first move and the first analysis get their whole turn.
void warmUpStrong()
{
    static bool warmedUp = false;
    if (warmedUp)
        return;
    static Board empty;
    static StrongResult result;
    StrongLimits limits{};
    limits.turnMs = 0;
    limits.timeLeftMs = kInfoUnset;
    limits.memoryBytes = kInfoUnset;  // as the session's thinks: the page sends no max_memory
    const int sessionSize = size;
    size = kMaxSide;
    strongThink(empty, limits, &result);
    size = sessionSize;
    strongNewGame();
    warmedUp = true;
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
// The review of one move: moveReview judges it, as ostrel-analyse --review
// does, and this writes its record as JSON.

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

void appendLine(std::string &json, const Coord *cells, int length)
{
    json += '[';
    for (int i = 0; i < length; i++) {
        if (i)
            json += ',';
        appendCell(json, cells[i]);
    }
    json += ']';
}

std::string reviewJson(const MoveReview &r)
{
    std::string json = "{\"number\":" + std::to_string(r.number) + ",\"played\":";
    appendCell(json, r.played);
    json += ",\"design\":{\"move\":";
    appendCell(json, r.designMove);
    json += ",\"value\":" + std::to_string(r.designValue) +
            ",\"playedValue\":" + (r.playedValued ? std::to_string(r.playedValue) : "null") + '}';
    const StrongResult &strong = r.strong;
    json += ",\"strong\":{\"move\":";
    appendCell(json, strong.move);
    json += ",\"score\":" + std::to_string(strong.score) + ",\"depth\":" + std::to_string(strong.depth) +
            ",\"nodes\":" + std::to_string(strong.nodes);
    const int plies = strong.score > kMateBound ? kMate - strong.score
                      : strong.score < -kMateBound ? -(kMate + strong.score) : 0;
    json += ",\"proved\":" + std::to_string(plies) + ",\"pv\":";
    appendLine(json, strong.pv, strong.pvLength);
    json += "},\"forbidden\":";
    json += r.forbidden ? "true" : "false";
    json += ",\"moverWin\":";
    appendLine(json, r.moverWin.cells, r.moverHadWin ? r.moverWin.length : 0);
    json += ",\"keepsWin\":";
    json += r.keepsWin ? "true" : "false";
    json += ",\"opponentWin\":";
    appendLine(json, r.opponentWin.cells, r.opponentHasWin ? r.opponentWin.length : 0);
    json += ",\"avoidedBy\":";
    if (r.avoided)
        appendCell(json, r.avoidedBy);
    else
        json += "null";
    json += ",\"missed\":";
    json += r.moverHadWin && !r.keepsWin ? "true" : "false";
    json += ",\"blunder\":";
    json += r.opponentHasWin && r.avoided ? "true" : "false";
    json += '}';
    return json;
}

// ---------------------------------------------------------------------------
// Ostrel Strong's view of a position: its score, depth, work and line, as
// JSON. "mate" is the plies to a proved result, positive when the side to
// move wins, negative when it loses, 0 for none or for the threat search's
// win, whose length is not counted ("uncounted").

std::string strongJson(const StrongResult &r)
{
    std::string json = "{\"move\":";
    appendCell(json, r.move);
    const int mate = r.score > kMateBound ? kMate - r.score : r.score < -kMateBound ? -(kMate + r.score) : 0;
    const bool uncounted = strongUncountedWin(r.score);
    json += ",\"score\":" + std::to_string(r.score) + ",\"depth\":" + std::to_string(r.depth) +
            ",\"nodes\":" + std::to_string(r.nodes) + ",\"ms\":" + std::to_string(r.elapsedMs) +
            ",\"mate\":" + std::to_string(uncounted ? 0 : mate) + ",\"uncounted\":" + (uncounted ? "true" : "false") +
            ",\"pv\":";
    appendLine(json, r.pv, r.pvLength);
    json += '}';
    return json;
}

// The position after the moves of `game`, side 1 the side to move.
void boardToMove(const ReviewGame &game, Board &board)
{
    std::memset(board, 0, sizeof(Board));
    for (int i = 0; i < game.count; i++)
        board[game.moves[i].x][game.moves[i].y] = (game.count - i) % 2 == 0 ? 1 : -1;
}

}  // namespace

extern "C" {

// Ostrel Strong's last think behind a move command in this session, from
// the side that moved: {"think": ...} as strongJson, or {"error": ...}
// before the first.
EMSCRIPTEN_KEEPALIVE const char *ostrelLastThink()
{
    gReply = gHasLastThink ? "{\"think\":" + strongJson(gLastThink) + '}' : "{\"error\":\"no think yet\"}";
    return gReply.c_str();
}

// Ostrel Strong's best `wanted` moves for the side to move after `moves`
// ("x,y;x,y;...", black first, on a side by side board) under `rule` (INFO
// rule's bits), each line a think of `budgetMs` with the lines before it
// left out of the root: {"lines": [strongJson, ...]}, or {"error": ...}.
// Renju's black is never given a forbidden cell. The session's board and
// size are left as they were; its tables keep what the thinks learned.
EMSCRIPTEN_KEEPALIVE const char *ostrelStrongLines(int side, const char *moves, int rule, int budgetMs, int wanted)
{
    static ReviewGame game;
    static Board board;
    static StrongResult lines[kStrongMaxLines];
    if (side < 1 || side > kMaxSide || !parseMoves(moves, side, &game) || game.count >= side * side) {
        gReply = "{\"error\":\"bad game\"}";
        return gReply.c_str();
    }
    boardToMove(game, board);
    warmUpStrong();
    StrongLimits limits{};
    limits.turnMs = budgetMs;
    limits.matchMs = 0;
    limits.timeLeftMs = kInfoUnset;
    limits.memoryBytes = kInfoUnset;  // as the session's thinks, so the table is kept
    limits.rule = strongRuleOf(rule);
    const int sessionSize = size;
    size = side;
    const int count = strongLines(board, limits, wanted, lines);
    size = sessionSize;
    gReply = "{\"lines\":[";
    for (int i = 0; i < count; i++) {
        if (i)
            gReply += ',';
        gReply += strongJson(lines[i]);
    }
    gReply += "]}";
    return gReply.c_str();
}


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
    protocolSetEngine(ProtocolEngine{"Ostrel Strong", "2026", strongMove, strongNewGame, nullptr});
    warmUpStrong();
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
// on a side by side board, black first) under `rule` (INFO rule's bits):
// the design engine's move and value, Ostrel Strong's move, score and line
// after thinking `budgetMs`, the mover's win by fours before the move and
// the opponent's after it, whether the move missed a win or allowed one an
// engine's move avoids, and whether it was black's forbidden move under
// renju. Returns JSON, or {"error": ...}. The protocol session's board is
// left as it was.
EMSCRIPTEN_KEEPALIVE const char *ostrelReviewMove(int side, const char *moves, int index, int budgetMs, int rule)
{
    static ReviewGame game;
    static MoveReview review;
    if (side < 1 || side > kMaxSide || !parseMoves(moves, side, &game) || index < 0 || index >= game.count) {
        gReply = "{\"error\":\"bad game\"}";
        return gReply.c_str();
    }
    game.rule = strongRuleOf(rule);
    if (!reviewMove(game, index, ReviewLimits{budgetMs, 0}, &review)) {
        gReply = "{\"error\":\"the analysis refused the position\"}";
        return gReply.c_str();
    }
    gReply = reviewJson(review);
    return gReply.c_str();
}

// Renju's forbidden cells for black once the moves `moves` ("x,y;x,y;...",
// black first) are on a side by side board, whoever is to move: a JSON
// array of [x,y], or {"error": ...}.
EMSCRIPTEN_KEEPALIVE const char *ostrelForbidden(int side, const char *moves)
{
    static ReviewGame game;
    static Coord cells[kMaxCells];
    if (side < 1 || side > kMaxSide || !parseMoves(moves, side, &game)) {
        gReply = "{\"error\":\"bad game\"}";
        return gReply.c_str();
    }
    game.rule = kRuleRenju;
    const int n = reviewForbiddenCells(game, game.count, cells);
    gReply.clear();
    appendLine(gReply, cells, n);
    return gReply.c_str();
}

}  // extern "C"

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

namespace {

std::string gReply;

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

}  // extern "C"

// The protocol front end: reads the manager's command lines, dispatches them
// by their first word and writes the replies. It runs on any pair of streams,
// so the engine binary, the fuzz target and the browser build share it.
#include "protocol.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "fastSearch.h"
#include "settings.h"

#if defined(__GNUC__)
#define OSTREL_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define OSTREL_PRINTF(fmtIndex, firstArg)
#endif

constexpr int kLineBuffer = 1024;    // an input line holds at most 1023 characters
constexpr int kReplyBuffer = 4096;   // a reply line holds at most 4095 characters
constexpr int kWordLength = 20;      // command words are compared over this many characters

// Compiled-in settings that reach the manager.
#define OSTREL_MANAGER_URL "https://gomocup.org/download-gomocup-manager/"
#define OSTREL_EMAIL "ostrel.engine@gmail.com"

static GameInfo g_info;

// The engine the move commands ask; the design's own unless another was
// installed since the last protocolReset.
static ProtocolEngine gEngine;

// The streams of the session being run: commands come from gIn, replies go
// to gOut.
static FILE *gIn = stdin;
static FILE *gOut = stdout;

// Set when the session is over: END was read, or the input ended inside a
// command that reads more lines. Nothing more is read until protocolReset.
static int gSessionOver = 0;

// ---------------------------------------------------------------------------
// Reply lines

static void PrintCmd(const char *cmd, const char *fmt, va_list va)
{
    char line[kReplyBuffer];
    int len = snprintf(line, sizeof line, "%s%s", cmd, cmd[0] ? " " : "");
    if (len < 0)
        len = 0;
    vsnprintf(line + len, sizeof line - len, fmt, va);  // cuts an overlong reply
    // A reply is exactly one line, whatever its arguments held.
    for (char *p = line; *p; p++)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    fputs(line, gOut);
    fputc('\n', gOut);
    fflush(gOut);
}

#define OSTREL_DEFINE_WRITER(name, prefix)        \
    OSTREL_PRINTF(1, 2) static void name(const char *fmt, ...) \
    {                                             \
        va_list va;                               \
        va_start(va, fmt);                        \
        PrintCmd(prefix, fmt, va);                \
        va_end(va);                               \
    }

OSTREL_DEFINE_WRITER(Print, "")
OSTREL_DEFINE_WRITER(PrintUnknown, "UNKNOWN")
OSTREL_DEFINE_WRITER(PrintError, "ERROR")
OSTREL_DEFINE_WRITER(PrintMessage, "MESSAGE")
[[maybe_unused]] OSTREL_DEFINE_WRITER(PrintDebug, "DEBUG")

// The engine never suggests a move; kept so the reply family is complete.
[[maybe_unused]] static void PrintSuggest(int x, int y)
{
    Print("SUGGEST %d,%d", x, y);
}

// ---------------------------------------------------------------------------
// Reading and parsing

// Reads one line of gIn into buf. The line ending is a final LF, together
// with one CR straight before it; of what precedes it, the first cap - 1
// characters are kept and the rest is read and dropped, so the next call
// starts at the next line. A CR is part of the ending only when it is the
// last character before the LF: one that was kept while more characters
// followed it stays in the line. Returns 0 when input has ended with no
// character read.
static int readLine(char *buf, int cap)
{
    int len = 0, c, any = 0, last = EOF;
    long long total = 0;  // characters before the LF, kept or not
    while ((c = getc(gIn)) != EOF) {
        any = 1;
        if (c == '\n')
            break;
        if (len < cap - 1)
            buf[len++] = static_cast<char>(c);
        last = c;
        total++;
    }
    // The ending's CR was kept only when nothing was dropped after it.
    if (c == '\n' && last == '\r' && total == len)
        len--;
    buf[len] = '\0';
    return any;
}

static const char *skipSpace(const char *p)
{
    while (*p && isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

static const char *skipToken(const char *p)
{
    p = skipSpace(p);
    while (*p && !isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

enum ScanResult { kNoNumber, kNumber, kOutOfRange };

// Reads a decimal int as "%d" does: leading white space, an optional sign,
// digits. A value outside the int range is reported, never stored wrapped.
static ScanResult scanInt(const char *&p, int *out)
{
    const char *q = skipSpace(p);
    const int negative = *q == '-';
    if (*q == '-' || *q == '+')
        q++;
    if (!isdigit(static_cast<unsigned char>(*q)))
        return kNoNumber;
    // Past INT_MAX + 1 the digits only matter as "too large", so the value
    // is held there and cannot overflow however many digits follow.
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    long long v = 0;
    for (; isdigit(static_cast<unsigned char>(*q)); q++) {
        v = v * 10 + (*q - '0');
        if (v > cap)
            v = cap + 1;
    }
    p = q;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN) {
        *out = negative ? INT_MIN : INT_MAX;
        return kOutOfRange;
    }
    *out = static_cast<int>(v);
    return kNumber;
}

// Reads "x,y" (x, a comma straight after it, y) from p. Returns kNoNumber
// when the pair is incomplete.
static ScanResult scanPair(const char *&p, int *x, int *y)
{
    const ScanResult rx = scanInt(p, x);
    if (rx == kNoNumber || *p != ',')
        return kNoNumber;
    p++;
    const ScanResult ry = scanInt(p, y);
    if (ry == kNoNumber)
        return kNoNumber;
    return rx == kOutOfRange || ry == kOutOfRange ? kOutOfRange : kNumber;
}

// Whether `text` is a plain integer, an optional sign and digits and
// nothing else; its value, held to the int range, goes to `out`. A manager's
// "1e9" or "350MB" is no number at all rather than the 1 or 350 in front.
static bool plainInt(const char *text, int *out)
{
    const char *p = text;
    if (*p == ' ' || scanInt(p, out) == kNoNumber)
        return false;
    return *p == '\0';
}

// 1 when the first white-space-delimited token of buf equals cmd, letter
// case ignored; tokens are compared over their first kWordLength characters.
static int IsCmd(const char *buf, const char *cmd)
{
    const char *p = skipSpace(buf);
    if (!*p)
        return 0;
    char token[kWordLength + 1], word[kWordLength + 1];
    int n = 0;
    while (n < kWordLength && p[n] && !isspace(static_cast<unsigned char>(p[n]))) {
        token[n] = static_cast<char>(toupper(static_cast<unsigned char>(p[n])));
        n++;
    }
    token[n] = '\0';
    int m = 0;
    for (; m < kWordLength && cmd[m]; m++)
        word[m] = static_cast<char>(toupper(static_cast<unsigned char>(cmd[m])));
    word[m] = '\0';
    return strcmp(token, word) == 0;
}

// ---------------------------------------------------------------------------
// Set-up and information commands

static void CmdStart(char *buf)
{
    const char *p = skipToken(buf);
    int newSize = 0;
    const ScanResult r = scanInt(p, &newSize);
    if (r == kNoNumber) {
        PrintError("bad START parameter");
        return;
    }
    // The board array and the line tables hold at most kMaxSide cells a side.
    if (r == kOutOfRange || newSize < 1 || newSize > kMaxSide) {
        PrintError("unsupported board size");
        return;
    }
    size = newSize;
    init();
    resetBoard(gBoard);
    if (gEngine.newGame)
        gEngine.newGame();
    Print("OK");
}

// The engine opens in the centre. A stone already there means the manager's
// game is not the one BEGIN opens; overwriting it would lose that stone.
static void CmdBegin(char *)
{
    const int x = size / 2, y = size / 2;
    if (gBoard[x][y] != 0) {
        PrintError("centre is not empty");
        return;
    }
    gBoard[x][y] = 1;
    Print("%d,%d", x, y);
}

static void storeInfo(const char *key, const char *val)
{
    struct NumericKey {
        const char *name;
        int *field;
    };
    const NumericKey keys[] = {
        {"timeout_turn", &g_info.timeout_turn}, {"timeout_match", &g_info.timeout_match},
        {"max_memory", &g_info.max_memory},     {"time_left", &g_info.time_left},
        {"game_type", &g_info.game_type},       {"rule", &g_info.rule},
    };
    for (const NumericKey &k : keys) {
        if (IsCmd(key, k.name)) {
            // A value that is not a plain integer leaves the setting as it
            // was: taken as a number, "1e9" bytes would be one byte.
            int v = 0;
            if (plainInt(val, &v)) {
                *k.field = v;
                if (gEngine.infoSet)
                    gEngine.infoSet(k.name, g_info);
            }
            return;
        }
    }
    if (IsCmd(key, "folder")) {
        // A longer path keeps what fits.
        snprintf(g_info.folder, sizeof g_info.folder, "%s", val);
    }
}

static void CmdInfo(char *buf)
{
    // Only the space separates tokens here: a tab stays inside its token.
    if (!strtok(buf, " "))
        return;
    const char *key = strtok(nullptr, " ");
    const char *val = strtok(nullptr, " ");
    if (key && val)
        storeInfo(key, val);
}

static void CmdAbout(char *)
{
    Print("name=\"%s\", version=\"%s\", author=\"Tobrin\", country=\"China\", email=\"" OSTREL_EMAIL "\"",
          gEngine.name, gEngine.version);
}

static void CmdRestart(char *)
{
    resetBoard(gBoard);
    if (gEngine.newGame)
        gEngine.newGame();
    Print("OK");
}

// Undoes one stone: "TAKEBACK x,y" empties that occupied cell. The manager
// waits for an answer, so anything else gets an ERROR and changes nothing.
static void CmdTakeback(char *buf)
{
    const char *p = skipToken(buf);
    int x = 0, y = 0;
    const ScanResult r = scanPair(p, &x, &y);
    if (r == kNoNumber) {
        PrintError("bad TAKEBACK parameters");
        return;
    }
    if (r == kOutOfRange || !inBoard(x, y) || gBoard[x][y] == 0) {
        PrintError("bad coordinates");
        return;
    }
    gBoard[x][y] = 0;
    Print("OK");
}

static void CmdPlay(char *) {}

// The depth and width of the move commands' searches.
struct SearchSettings {
    int turnDepth, turnWidth;
    int boardDepth, boardWidth;
};

constexpr SearchSettings kEngineSearch = {kTurnDepth, kTurnWidth, kBoardDepth, kBoardWidth};
static SearchSettings gSearch = kEngineSearch;

// ---------------------------------------------------------------------------
// Move commands

// The design's engine: a fixed-depth search per command, the clock unread.
static Coord designMove(const Board &board, MoveCommand command, const GameInfo &)
{
    const int turn = command == kTurnCommand;
    Coord c{0, 0};
    fastSearch(board, &c.x, &c.y, turn ? gSearch.turnDepth : gSearch.boardDepth,
               turn ? gSearch.turnWidth : gSearch.boardWidth, nullptr);
    return c;
}

constexpr ProtocolEngine kDesignEngine = {"Ostrel", "2022", designMove, nullptr, nullptr};

// Asks the engine for its move on gBoard, plays the engine's stone there
// and replies with it. A board with no empty cell has no move to give.
static void playSearchedMove(MoveCommand command)
{
    if (countEmpty(gBoard) == 0) {
        PrintError("board is full");
        return;
    }
    const Coord c = gEngine.chooseMove(gBoard, command, g_info);
    // An engine that answered off the board or on a stone would make the
    // manager forfeit the game; that is a fault of ours, never a move.
    assert(inBoard(c.x, c.y) && gBoard[c.x][c.y] == 0);
    gBoard[c.x][c.y] = 1;
    Print("%d,%d", c.x, c.y);
}

static void CmdTurn(char *buf)
{
    const char *p = skipToken(buf);
    int x = 0, y = 0;
    const ScanResult r = scanPair(p, &x, &y);
    if (r == kNoNumber) {
        PrintError("bad TURN parameters");
        return;
    }
    if (r == kOutOfRange || !inBoard(x, y) || gBoard[x][y] != 0) {
        PrintError("bad coordinates");
        return;
    }
    gBoard[x][y] = -1;
    playSearchedMove(kTurnCommand);
}

// One data line of a BOARD block: "x,y,field", field 1 an own stone and 2
// the opponent's. Anything else is passed over.
static void readBoardLine(const char *line)
{
    const char *p = line;
    int x = 0, y = 0, field = 0;
    if (scanPair(p, &x, &y) != kNumber || *p != ',')
        return;
    p++;
    if (scanInt(p, &field) != kNumber || !inBoard(x, y))
        return;
    if (field == 1)
        gBoard[x][y] = 1;
    else if (field == 2)
        gBoard[x][y] = -1;
}

static void CmdBoard(char *buf)
{
    for (;;) {
        if (!readLine(buf, kLineBuffer)) {
            // Input ended before DONE: no one is left to read a move.
            gSessionOver = 1;
            return;
        }
        if (IsCmd(buf, "DONE"))
            break;
        readBoardLine(buf);
    }
    playSearchedMove(kBoardCommand);
}

// ---------------------------------------------------------------------------
// The command loop

struct Command {
    const char *word;
    void (*handler)(char *buf);
};

// Tested in this order; the first match wins. END is handled by the loop.
static const Command kCommands[] = {
    {"START",    CmdStart},
    {"TURN",     CmdTurn},
    {"BEGIN",    CmdBegin},
    {"BOARD",    CmdBoard},
    {"INFO",     CmdInfo},
    {"ABOUT",    CmdAbout},
    {"RESTART",  CmdRestart},
    {"TAKEBACK", CmdTakeback},
    {"PLAY",     CmdPlay},
};

// ---------------------------------------------------------------------------
// Entry points

void protocolReset()
{
    size = kMaxSide;
    init();
    memset(gBoard, 0, sizeof gBoard);
    g_info = GameInfo{};
    g_info.timeout_turn = g_info.timeout_match = g_info.max_memory = g_info.time_left = kInfoUnset;
    gSessionOver = 0;
    gSearch = kEngineSearch;
    gEngine = kDesignEngine;
}

void protocolSetEngine(const ProtocolEngine &engine)
{
    gEngine = engine;
}

void protocolSetSearch(int turnDepth, int turnWidth, int boardDepth, int boardWidth)
{
    gSearch = SearchSettings{turnDepth, turnWidth, boardDepth, boardWidth};
}

void protocolMessage(const char *text)
{
    PrintMessage("%s", text);
}

void protocolGreet(FILE *out)
{
    gOut = out;
    PrintMessage("Gomoku AI should not be started directly. Please install gomoku manager ("
                 OSTREL_MANAGER_URL "). Then enter path to this exe file in players settings.");
}

int protocolRun(FILE *in, FILE *out)
{
    gIn = in;
    gOut = out;
    char buf[kLineBuffer];
    while (!gSessionOver && readLine(buf, sizeof buf)) {
        if (IsCmd(buf, "END")) {
            gSessionOver = 1;
            break;
        }
        const Command *cmd = nullptr;
        for (const Command &c : kCommands) {
            if (IsCmd(buf, c.word)) {
                cmd = &c;
                break;
            }
        }
        if (cmd)
            cmd->handler(buf);
        else
            PrintUnknown("%s", buf);
    }
    return gSessionOver;
}

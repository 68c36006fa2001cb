// Fuzz target: any byte string is one whole session of the command loop.
//
// The input is cut into commands the way the engine reads it (a BOARD block
// with its data lines up to DONE is one command), and each command is run
// through protocolRun on its own in-memory stream, so the engine's board
// before and after every command can be compared with its reply. Checks on
// every input:
//   - the start-up line comes first, and each command writes the number of
//     lines its word calls for (INFO, PLAY and END none, every other one);
//   - every reply is one of the forms its command writes; UNKNOWN echoes the
//     line exactly as the engine read it;
//   - every move names a cell that was on the board and empty, and the board
//     changes by exactly what the command and its reply say;
//   - the session ends at END or with the input (a hang is libFuzzer's
//     -timeout).
// TURN and BOARD search shallower than in the engine (depth 2), so that a
// session full of moves still runs in a millisecond or so; the search's
// own target checks it at every depth.
// Any mismatch aborts with a message on standard error.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "protocol.h"

namespace {

const char kStartup[] =
    "MESSAGE Gomoku AI should not be started directly. Please install gomoku manager "
    "(https://gomocup.org/download-gomocup-manager/). Then enter path to this exe file in players settings.";
const char kAbout[] =
    "name=\"Ostrel\", version=\"2022\", author=\"Tobrin\", country=\"China\", email=\"ostrel.engine@gmail.com\"";

constexpr size_t kLineKept = 1023;  // characters of a line the engine keeps

[[noreturn]] void fail(const std::string &what, const std::string &detail)
{
    fprintf(stderr, "command loop check failed: %s\n  %s\n", what.c_str(), detail.c_str());
    abort();
}

void check(bool ok, const std::string &what, const std::string &detail = "")
{
    if (!ok)
        fail(what, detail);
}

// ---------------------------------------------------------------------------
// The reader's model: how the engine cuts its input into lines.

struct Cursor {
    const uint8_t *data;
    size_t size;
    size_t pos;
};

// The next line as the engine keeps it: the text before the LF, without a
// CR that directly precedes the LF, cut to 1023 characters. False at the end
// of input.
bool nextLine(Cursor &c, std::string &line)
{
    if (c.pos >= c.size)
        return false;
    const uint8_t *begin = c.data + c.pos;
    const uint8_t *nl = static_cast<const uint8_t *>(memchr(begin, '\n', c.size - c.pos));
    size_t n = nl ? static_cast<size_t>(nl - begin) : c.size - c.pos;
    c.pos += nl ? n + 1 : n;
    if (nl && n > 0 && begin[n - 1] == '\r')
        n--;
    line.assign(reinterpret_cast<const char *>(begin), n < kLineKept ? n : kLineKept);
    return true;
}

// The line as a C string: a NUL ends it.
std::string cText(const std::string &line)
{
    return line.substr(0, strlen(line.c_str()));
}

bool isBlank(char ch)
{
    return isspace(static_cast<unsigned char>(ch)) != 0;
}

// The first white-space-delimited word, upper-cased and cut to 20 letters.
std::string commandWord(const std::string &line)
{
    const std::string text = cText(line);
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        i++;
    std::string word;
    for (; i < text.size() && !isBlank(text[i]) && word.size() < 20; i++)
        word += static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    return word;
}

// A decimal int as "%d" reads it; 0 no number, 1 a number, 2 out of range.
int readInt(const char *&p, long long *out)
{
    const char *q = p;
    while (*q && isBlank(*q))
        q++;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        q++;
    if (!isdigit(static_cast<unsigned char>(*q)))
        return 0;
    long long v = 0;
    bool big = false;
    for (; isdigit(static_cast<unsigned char>(*q)); q++) {
        if (!big)
            v = v * 10 + (*q - '0');
        big = big || v > 1LL << 40;
    }
    p = q;
    v = negative ? -v : v;
    *out = v;
    return big || v > INT_MAX || v < INT_MIN ? 2 : 1;
}

// ---------------------------------------------------------------------------
// The engine's state around one command.

struct State {
    int size;
    Board board;
};

State snapshot()
{
    State s;
    s.size = size;
    memcpy(s.board, gBoard, sizeof s.board);
    return s;
}

std::string cellName(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// The cells whose value differs between two boards, over the whole array.
struct Change {
    int x, y, before, after;
};

std::vector<Change> changes(const Board &a, const Board &b)
{
    std::vector<Change> out;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            if (a[x][y] != b[x][y])
                out.push_back({x, y, a[x][y], b[x][y]});
    return out;
}

int emptyCells(const State &s)
{
    int n = 0;
    for (int x = 0; x < s.size; x++)
        for (int y = 0; y < s.size; y++)
            n += s.board[x][y] == 0;
    return n;
}

// "x,y" with two runs of decimal digits; false for anything else.
bool parseMove(const std::string &reply, int *x, int *y)
{
    const size_t comma = reply.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == reply.size() || comma > 3 ||
        reply.size() - comma - 1 > 3)
        return false;
    for (size_t i = 0; i < reply.size(); i++)
        if (i != comma && !isdigit(static_cast<unsigned char>(reply[i])))
            return false;
    *x = atoi(reply.c_str());
    *y = atoi(reply.c_str() + comma + 1);
    return true;
}

bool sameState(const State &a, const State &b)
{
    return a.size == b.size && memcmp(a.board, b.board, sizeof a.board) == 0;
}

// A move reply on `searched` (the board the engine searched): an empty
// cell of the board, and the only further change is the own stone on it.
void checkMove(const std::string &reply, const State &searched, const State &after, const std::string &cmd)
{
    int x = -1, y = -1;
    check(parseMove(reply, &x, &y), "move reply malformed", cmd + " -> " + reply);
    check(x < searched.size && y < searched.size, "move off the board", cmd + " -> " + reply);
    check(searched.board[x][y] == 0, "move on an occupied cell", cmd + " -> " + reply);
    State expected = searched;
    expected.board[x][y] = 1;
    check(sameState(expected, after), "board after the move is not the searched board plus the move",
          cmd + " -> " + reply);
}

// The board a BOARD block's data lines make of `before`.
State applyBoardLines(const State &before, const std::vector<std::string> &dataLines)
{
    State s = before;
    for (const std::string &line : dataLines) {
        const std::string text = cText(line);
        const char *p = text.c_str();
        long long x = 0, y = 0, field = 0;
        if (readInt(p, &x) != 1 || *p++ != ',')
            continue;
        if (readInt(p, &y) != 1 || *p++ != ',')
            continue;
        if (readInt(p, &field) != 1)
            continue;
        if (x < 0 || y < 0 || x >= s.size || y >= s.size)
            continue;
        if (field == 1)
            s.board[x][y] = 1;
        else if (field == 2)
            s.board[x][y] = -1;
    }
    return s;
}

// ---------------------------------------------------------------------------
// One command and its replies.

struct Command {
    std::string word;                    // the command word as matched
    std::string line;                    // the command line as the engine read it
    std::vector<std::string> dataLines;  // a BOARD block's lines before DONE
    bool closed = true;                  // a BOARD block reached its DONE
    std::string bytes;                   // the raw input of the command
};

const char *const kWords[] = {"START", "TURN", "BEGIN", "BOARD", "INFO", "ABOUT", "RESTART", "TAKEBACK", "PLAY"};

Command nextCommand(Cursor &c)
{
    Command cmd;
    const size_t from = c.pos;
    nextLine(c, cmd.line);
    const std::string word = commandWord(cmd.line);
    if (word == "END")
        cmd.word = "END";
    for (const char *w : kWords)
        if (cmd.word.empty() && word == w)
            cmd.word = w;
    if (cmd.word == "BOARD") {
        cmd.closed = false;
        std::string line;
        while (nextLine(c, line)) {
            if (commandWord(line) == "DONE") {
                cmd.closed = true;
                break;
            }
            cmd.dataLines.push_back(line);
        }
    }
    cmd.bytes.assign(reinterpret_cast<const char *>(c.data + from), c.pos - from);
    return cmd;
}

bool oneOf(const std::string &reply, std::initializer_list<const char *> forms)
{
    for (const char *f : forms)
        if (reply == f)
            return true;
    return false;
}

void checkTurn(const std::string &reply, const State &before, const State &after, const std::string &cmd)
{
    if (oneOf(reply, {"ERROR bad TURN parameters", "ERROR bad coordinates"})) {
        check(sameState(before, after), "a refused TURN changed the board", cmd);
        return;
    }
    // The opponent's stone went on an empty cell first.
    const std::vector<Change> diff = changes(before.board, after.board);
    const Change *opponent = nullptr;
    for (const Change &ch : diff)
        if (ch.after == -1)
            opponent = &ch;
    check(opponent && opponent->before == 0 && opponent->x < before.size && opponent->y < before.size,
          "TURN did not put the opponent's stone on an empty cell", cmd + " -> " + reply);
    State searched = before;
    searched.board[opponent->x][opponent->y] = -1;
    if (reply == "ERROR board is full") {
        check(emptyCells(searched) == 0, "board is full with an empty cell left", cmd);
        check(sameState(searched, after), "TURN on a full board changed more than the opponent's stone", cmd);
        return;
    }
    checkMove(reply, searched, after, cmd);
}

void checkReply(const Command &cmd, const std::string &reply, const State &before, const State &after)
{
    const std::string &w = cmd.word;
    if (w.empty()) {
        std::string echo = "UNKNOWN " + cText(cmd.line);
        for (char &ch : echo)
            if (ch == '\r')
                ch = ' ';
        check(reply == echo, "UNKNOWN does not echo the line", reply);
        check(sameState(before, after), "an unknown line changed the board", reply);
    } else if (w == "START") {
        if (reply == "OK") {
            check(after.size >= 1 && after.size <= kMaxSide && emptyCells(after) == after.size * after.size,
                  "START did not give an empty board", cmd.line);
        } else {
            check(oneOf(reply, {"ERROR bad START parameter", "ERROR unsupported board size"}), "START reply", reply);
            check(sameState(before, after), "a failed START changed the board", cmd.line);
        }
    } else if (w == "TURN") {
        checkTurn(reply, before, after, cmd.line);
    } else if (w == "BEGIN") {
        const int c = before.size / 2;
        if (reply == "ERROR centre is not empty") {
            check(before.board[c][c] != 0, "BEGIN refused an empty centre", cmd.line);
            check(sameState(before, after), "a refused BEGIN changed the board", cmd.line);
        } else {
            check(reply == cellName(c, c), "BEGIN did not play the centre", reply);
            checkMove(reply, before, after, cmd.line);
        }
    } else if (w == "BOARD") {
        const State searched = applyBoardLines(before, cmd.dataLines);
        if (reply == "ERROR board is full") {
            check(emptyCells(searched) == 0, "BOARD: board is full with an empty cell left", cmd.bytes);
            check(sameState(searched, after), "BOARD on a full board", cmd.bytes);
        } else {
            checkMove(reply, searched, after, cmd.bytes);
        }
    } else if (w == "ABOUT") {
        check(reply == kAbout, "ABOUT reply", reply);
        check(sameState(before, after), "ABOUT changed the board", reply);
    } else if (w == "RESTART") {
        check(reply == "OK", "RESTART reply", reply);
        check(after.size == before.size && emptyCells(after) == after.size * after.size,
              "RESTART did not empty the board", reply);
    } else if (w == "TAKEBACK") {
        if (reply == "OK") {
            const std::vector<Change> diff = changes(before.board, after.board);
            check(diff.size() == 1 && diff[0].before != 0 && diff[0].after == 0 && diff[0].x < before.size &&
                      diff[0].y < before.size,
                  "TAKEBACK OK did not empty exactly one stone", cmd.line);
        } else {
            check(oneOf(reply, {"ERROR bad TAKEBACK parameters", "ERROR bad coordinates"}), "TAKEBACK reply", reply);
            check(sameState(before, after), "a refused TAKEBACK changed the board", cmd.line);
        }
    }
}

// Splits written output into lines; every line must end in LF.
std::vector<std::string> replyLines(const char *text, size_t n)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] == '\n') {
            out.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    check(start == n, "reply without its line end", std::string(text + start, n - start));
    for (const std::string &line : out)
        check(line.find('\r') == std::string::npos && line.find('\0') == std::string::npos,
              "reply line holds a CR or a NUL", line);
    return out;
}

// Runs one command through the loop and returns its reply lines and the
// loop's result.
std::vector<std::string> run(const Command &cmd, int *over)
{
    char *text = nullptr;
    size_t n = 0;
    FILE *out = open_memstream(&text, &n);
    // fmemopen wants at least one byte; an empty command never reaches here.
    FILE *in = fmemopen(const_cast<char *>(cmd.bytes.data()), cmd.bytes.size(), "r");
    if (!out || !in)
        abort();
    *over = protocolRun(in, out);
    fclose(in);
    fclose(out);
    std::vector<std::string> lines = replyLines(text, n);
    free(text);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    protocolReset();
    // Shallow searches: every check here holds for any depth, and the
    // search has a target of its own.
    protocolSetSearch(2, 3, 2, 4);
    {
        char *text = nullptr;
        size_t n = 0;
        FILE *out = open_memstream(&text, &n);
        protocolGreet(out);
        fclose(out);
        const std::vector<std::string> lines = replyLines(text, n);
        free(text);
        check(lines.size() == 1 && lines[0] == kStartup, "start-up line");
    }
    Cursor c{data, size, 0};
    while (c.pos < c.size) {
        const Command cmd = nextCommand(c);
        const State before = snapshot();
        int over = 0;
        const std::vector<std::string> replies = run(cmd, &over);
        const State after = snapshot();
        const bool silent = cmd.word == "INFO" || cmd.word == "PLAY" || cmd.word == "END" || !cmd.closed;
        check(replies.size() == (silent ? 0u : 1u), "number of replies",
              (cmd.word.empty() ? "unknown" : cmd.word) + ": " + std::to_string(replies.size()));
        if (silent) {
            // A block the input ended inside keeps its stones and plays none.
            const State expected = cmd.word == "BOARD" ? applyBoardLines(before, cmd.dataLines) : before;
            check(sameState(expected, after), "a silent command changed the board", cmd.bytes);
        } else {
            checkReply(cmd, replies[0], before, after);
        }
        // END, and a BOARD block the input ended inside, end the session.
        const bool ends = cmd.word == "END" || !cmd.closed;
        check(over == (ends ? 1 : 0), "session end", cmd.word);
        if (ends)
            break;
    }
    return 0;
}

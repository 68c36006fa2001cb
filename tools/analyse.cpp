// ostrel-analyse: shows why the engine plays the move it plays in one
// position: the point-score grid, the forced rule if any, every root
// candidate with its exact value, the line it expects, the move and score.
//
// The input is read line by line and checked as it comes; the first bad
// line (or a line or an input longer than any position's) ends the run
// before more is read. The whole report is built before it is written, so
// bad input leaves stdout empty: one line on stderr and exit status 2.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "common.h"
#include "fastSearch.h"
#include "gameRules.h"
#include "review.h"
#include "search.h"
#include "toolError.h"

namespace {

const char *const kProgram = "ostrel-analyse";

// No real position needs more: a full 20 by 20 board's data lines and the
// START, BOARD and DONE lines, each followed by a blank line. Longer input
// is refused as it arrives, before it costs time or memory.
constexpr int kHeaderLines = 3;
constexpr int kMaxInputLines = 2 * (kMaxSide * kMaxSide + kHeaderLines);
// The longest real line, "START 20" or "x,y,f", is far shorter, even with
// blanks around every number.
constexpr size_t kMaxLineLength = 256;

void usage(FILE *out)
{
    fprintf(out,
            "usage: ostrel-analyse [--size N] [--turn | --board] [FILE]\n"
            "       ostrel-analyse --review GAME... (see ostrel-analyse --review --help)\n"
            "Reads one position from FILE (or standard input, also as FILE -) and shows how the\n"
            "engine decides its move there: the board with every cell's point score, the forced\n"
            "rule that chose the candidates if any, the candidates in the engine's order with\n"
            "their point scores and exact minimax values, the line the engine expects, the move,\n"
            "the score, the nodes searched and the time taken.\n"
            "\n"
            "The position is either\n"
            "  a BOARD block as a manager sends it: a line BOARD, data lines x,y,f (f 1 for a\n"
            "  stone of the side to move, 2 for the other side's), then a line DONE; or\n"
            "  a move list: one x,y per line, the first move black's; the side to move is the\n"
            "  one whose turn comes next (an empty list is the empty board, black to move).\n"
            "Either may start with a line START N for an N by N board (1 to 20). Blank lines,\n"
            "spaces around numbers and CR LF line ends are accepted; letter case is ignored.\n"
            "\n"
            "options:\n"
            "  --size N   board side, 1 to 20 (default 20, or START's); must agree with START\n"
            "  --turn     search as a TURN command does (depth %d, width %d); default for a move list\n"
            "  --board    search as a BOARD command does (depth %d, width %d); default for a BOARD block\n"
            "  --help     this text\n"
            "\n"
            "Every score and value is from the side to move's point of view: positive is good\n"
            "for it, %d a win, -%d a loss. On the board O marks the side to move's stones, X the\n"
            "other side's and * the move; the number under an empty cell is its point score.\n"
            "Cells are x,y with x the column (0 on the left) and y the row (0 at the bottom).\n"
            "\n"
            "The input is read as it comes and reading stops at the first bad line. No position\n"
            "needs more than %d lines or a line over %zu characters; longer input is refused.\n"
            "\n"
            "exit status: 0 analysed; 2 bad option, unreadable file or bad position (malformed\n"
            "line, cell off the board or given twice, full board, five already on the board,\n"
            "input too long), reported in one line on standard error naming the line, with\n"
            "nothing written to standard output.\n",
            kTurnDepth, kTurnWidth, kBoardDepth, kBoardWidth, kWinScore, kWinScore, kMaxInputLines,
            kMaxLineLength);
}


// ---------------------------------------------------------------------------
// Reading the input

struct InputLine {
    int number;        // 1 for the first line
    std::string text;  // without its line end
};

// A line quoted for an error message: control bytes escaped, long lines cut.
std::string quoted(const std::string &text)
{
    constexpr size_t kShown = 60;
    std::string q = "\"";
    for (size_t i = 0; i < text.size() && i < kShown; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\')
            q += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f)
            q += format("\\x%02x", c);
        else
            q += static_cast<char>(c);
    }
    if (text.size() > kShown)
        q += "...";
    return q + "\"";
}

[[noreturn]] void failAt(const InputLine &line, const std::string &message)
{
    fail(format("line %d: %s: %s", line.number, message.c_str(), quoted(line.text).c_str()));
}

// The input, read one line at a time.
struct LineReader {
    FILE *in;
    std::string name;  // for read errors
    int lines = 0;     // lines read so far
};

LineReader openInput(const std::string &path)
{
    FILE *in = path == "-" ? stdin : fopen(path.c_str(), "rb");
    if (!in)
        fail(format("cannot read %s: %s", path.c_str(), strerror(errno)));
    return LineReader{in, path == "-" ? "standard input" : path};
}

void closeInput(LineReader &r)
{
    if (r.in != stdin)
        fclose(r.in);
    r.in = nullptr;
}

// The next line without its line end; false at the end of the input.
bool nextLine(LineReader &r, InputLine &line)
{
    std::string text;
    bool any = false;
    for (int c; (c = getc(r.in)) != EOF;) {
        any = true;
        if (c == '\n')
            break;
        if (text.size() == kMaxLineLength)
            failAt(InputLine{r.lines + 1, text},
                   format("longer than %zu characters, more than any position's line", kMaxLineLength));
        text += static_cast<char>(c);
    }
    if (ferror(r.in))
        fail(format("cannot read %s: %s", r.name.c_str(), strerror(errno)));
    if (!any)
        return false;
    if (++r.lines > kMaxInputLines)
        fail(format("line %d: more lines than any position has (%d at most)", r.lines, kMaxInputLines));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = InputLine{r.lines, text};
    return true;
}

std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        b--;
    return s.substr(a, b - a);
}

bool sameWord(const std::string &a, const char *b)
{
    if (a.size() != strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (toupper(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// A number too long to be a cell reads as this, which is off every board.
constexpr int kHugeNumber = 1000000;

// Reads one integer (optional minus sign, digits) at s[*i] after optional
// blanks; false when there is none.
bool readNumber(const std::string &s, size_t *i, int *value)
{
    while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t'))
        (*i)++;
    const bool negative = *i < s.size() && s[*i] == '-';
    if (negative)
        (*i)++;
    const size_t first = *i;
    long long v = 0;
    while (*i < s.size() && isdigit(static_cast<unsigned char>(s[*i]))) {
        v = v < kHugeNumber ? v * 10 + (s[*i] - '0') : kHugeNumber;
        (*i)++;
    }
    if (*i == first)
        return false;
    *value = static_cast<int>(negative ? -v : v);
    return true;
}

// Parses exactly `count` comma-separated integers, blanks allowed around
// each; false for anything else.
bool parseNumbers(const std::string &s, int count, int values[])
{
    size_t i = 0;
    for (int k = 0; k < count; k++) {
        if (k > 0) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
                i++;
            if (i >= s.size() || s[i] != ',')
                return false;
            i++;
        }
        if (!readNumber(s, &i, &values[k]))
            return false;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        i++;
    return i == s.size();
}

// ---------------------------------------------------------------------------
// The position

struct Options {
    int size = 0;       // 0: not given
    int settings = -1;  // -1 the input's default, 0 TURN, 1 BOARD
    std::string path = "-";
};

struct StoneRecord {
    int x, y;
    InputLine line;  // where it was given
};

struct Position {
    ToolBoard board;          // 1 the side to move, -1 the other; while a move
                              // list is read, 1 black and 2 white
    bool boardBlock = false;  // a BOARD block rather than a move list
    std::vector<StoneRecord> stones;  // in input order
    int depth = 0, width = 0;
    bool blackToMove = true;  // move lists only
};
static_assert(kToolMaxSide == kMaxSide, "the tools' board holds the engine's");

// Places a stone, stopping at the first line that breaks a rule: a cell off
// the board or given twice, or a five, after which no move is left to
// explain.
void placeStone(Position &p, const InputLine &line, int x, int y, int value)
{
    const int n = p.board.size;
    if (x < 0 || x >= n || y < 0 || y >= n) {
        if (x <= -kHugeNumber || x >= kHugeNumber || y <= -kHugeNumber || y >= kHugeNumber)
            failAt(line, format("the cell is off the %d by %d board", n, n));
        failAt(line, format("cell %d,%d is off the %d by %d board", x, y, n, n));
    }
    for (const StoneRecord &s : p.stones)
        if (s.x == x && s.y == y)
            failAt(line, format("cell %d,%d was already given on line %d", x, y, s.line.number));
    p.board.cell[x][y] = value;
    p.stones.push_back(StoneRecord{x, y, line});
    if (makesFive(p.board, x, y))
        failAt(line, format("the game is over: five in a row through %d,%d", x, y));
}

// START N, accepted only as the first line that is not blank.
void readStart(Position &p, const Options &opt, const InputLine &line, const std::string &text)
{
    const std::string rest = trimmed(text.substr(5));
    int n = 0;
    if (!parseNumbers(rest, 1, &n) || n < 1 || n > kMaxSide)
        failAt(line, format("START needs a board side from 1 to %d", kMaxSide));
    if (opt.size != 0 && opt.size != n)
        failAt(line, format("START %d disagrees with --size %d", n, opt.size));
    p.board.size = n;
}

bool isStartLine(const std::string &text)
{
    return text.size() >= 5 && sameWord(text.substr(0, 5), "START") &&
           (text.size() == 5 || text[5] == ' ' || text[5] == '\t');
}

// The next line that is not blank, trimmed into `text`.
bool nextContentLine(LineReader &in, InputLine &line, std::string &text)
{
    while (nextLine(in, line)) {
        text = trimmed(line.text);
        if (!text.empty())
            return true;
    }
    return false;
}

// The BOARD block from the line after `opening` (the BOARD line) to DONE.
void readBoardBlock(Position &p, LineReader &in, const InputLine &opening)
{
    InputLine line;
    std::string text;
    while (nextContentLine(in, line, text)) {
        if (sameWord(text, "DONE"))
            return;
        int v[3];
        if (!parseNumbers(text, 3, v))
            failAt(line, "expected a data line x,y,f or DONE");
        if (v[2] != 1 && v[2] != 2)
            failAt(line, format("field %d is neither 1 (side to move) nor 2 (other side)", v[2]));
        placeStone(p, line, v[0], v[1], v[2] == 1 ? 1 : -1);
    }
    failAt(opening, "the BOARD block has no DONE line");
}

// A move list whose first line, if any, is `line` (`have` false for none).
void readMoveList(Position &p, LineReader &in, InputLine line, std::string text, bool have)
{
    for (; have; have = nextContentLine(in, line, text)) {
        int v[2];
        if (!parseNumbers(text, 2, v))
            failAt(line, isStartLine(text) ? "START must be the first line" : "expected a move x,y");
        placeStone(p, line, v[0], v[1], p.stones.size() % 2 == 0 ? 1 : 2);
    }
    // Stones are seen from the side to move: black's when the count is even.
    p.blackToMove = p.stones.size() % 2 == 0;
    const int black = p.blackToMove ? 1 : -1;
    for (const StoneRecord &s : p.stones)
        p.board.cell[s.x][s.y] = p.board.cell[s.x][s.y] == 1 ? black : -black;
}

// A full board has no move to explain; the line named is its last stone.
void checkNotFull(const Position &p)
{
    if (static_cast<int>(p.stones.size()) == p.board.size * p.board.size) {
        if (p.stones.empty())
            fail("the board has no cell");  // unreachable: sides start at 1
        failAt(p.stones.back().line, "the board is full");
    }
}

// Reads the position line by line and stops at the first bad line, so a
// long input costs no more than its first fault.
Position readPosition(LineReader &in, const Options &opt)
{
    Position p;
    p.board.size = opt.size != 0 ? opt.size : kMaxSide;
    InputLine line;
    std::string text;
    bool have = nextContentLine(in, line, text);
    if (have && isStartLine(text)) {
        readStart(p, opt, line, text);
        have = nextContentLine(in, line, text);
    }
    if (have && sameWord(text, "BOARD")) {
        p.boardBlock = true;
        readBoardBlock(p, in, line);
        if (nextContentLine(in, line, text))
            failAt(line, "nothing may follow DONE");
    } else {
        readMoveList(p, in, line, text, have);
    }
    checkNotFull(p);
    const bool board = opt.settings == -1 ? p.boardBlock : opt.settings == 1;
    p.depth = board ? kBoardDepth : kTurnDepth;
    p.width = board ? kBoardWidth : kTurnWidth;
    return p;
}

Options parseOptions(int argc, char **argv, bool *help)
{
    Options opt;
    bool havePath = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            *help = true;
        } else if (a == "--turn") {
            opt.settings = 0;
        } else if (a == "--board") {
            opt.settings = 1;
        } else if (a == "--size" || a.rfind("--size=", 0) == 0) {
            std::string value;
            if (a == "--size") {
                if (i + 1 >= argc)
                    fail("--size needs a board side");
                value = argv[++i];
            } else {
                value = a.substr(7);
            }
            int n = 0;
            if (!parseNumbers(value, 1, &n) || n < 1 || n > kMaxSide)
                fail(format("--size needs a board side from 1 to %d, not %s", kMaxSide,
                            quoted(value).c_str()));
            opt.size = n;
        } else if (a == "--rule") {
            fail("--rule applies to --review: this analysis is the design engine's, which plays freestyle only");
        } else if (a.size() > 1 && a[0] == '-') {
            fail(format("unknown option %s (see --help)", quoted(a).c_str()));
        } else if (havePath) {
            fail(format("only one input file can be given, not also %s", quoted(a).c_str()));
        } else {
            opt.path = a;
            havePath = true;
        }
    }
    return opt;
}

// ---------------------------------------------------------------------------
// The report

void append(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

void append(std::string &out, const char *fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    out += buf;
}

std::string cellName(Coord c)
{
    return format("%d,%d", c.x, c.y);
}

// Rows from the top (y = size-1) down; under each empty cell its point
// score, as the engine's scored board display shows them.
void appendBoard(std::string &out, const Position &p, const AnalysisResult &r)
{
    for (int y = p.board.size - 1; y >= 0; y--) {
        append(out, "%2d  ", y);
        for (int x = 0; x < p.board.size; x++) {
            const bool move = r.hasMove && r.move.x == x && r.move.y == y;
            const int v = p.board.cell[x][y];
            append(out, "   %s   ", move ? "[*]" : v == 1 ? "[O]" : v == -1 ? "[X]" : "[.]");
        }
        append(out, "\n    ");
        for (int x = 0; x < p.board.size; x++) {
            if (p.board.cell[x][y] == 0)
                append(out, " %7d ", r.pointScore[x][y]);
            else
                append(out, "         ");
        }
        append(out, "\n");
    }
    append(out, "    ");
    for (int x = 0; x < p.board.size; x++)
        append(out, "   %2d    ", x);
    append(out, "\n\n");
}

std::string reasonText(const AnalysisResult &r)
{
    std::string cells;
    for (int i = 0; i < r.reasonCellNum; i++)
        cells += (i ? " " : "") + cellName(r.reasonCells[i]);
    switch (r.reason) {
    case kCompleteFive: return "complete five at " + cells + ": won at once";
    case kBlockFive: return "the other side has a five point at " + cells + ": blocked there, still lost";
    case kExtendThree: return "extend an open three to an open four at " + cells + ": won";
    case kBlockThree: return "block the other side's open three, on one of " + cells;
    case kNotForced: break;
    }
    return "none: point scoring chose the candidates";
}

std::string report(const Position &p, const AnalysisResult &r)
{
    std::string out;
    const int stoneCount = static_cast<int>(p.stones.size());
    if (p.boardBlock)
        append(out, "Position: %d by %d board, BOARD block of %d stones.\n", p.board.size, p.board.size,
               stoneCount);
    else
        append(out, "Position: %d by %d board, %d moves, %s to move.\n", p.board.size, p.board.size, stoneCount,
               p.blackToMove ? "black" : "white");
    append(out, "Settings: %s (depth %d, width %d). Scores are from the side to move's view.\n",
           p.depth == kBoardDepth && p.width == kBoardWidth ? "BOARD" : "TURN", p.depth, p.width);
    append(out, "O the side to move, X the other side, * the move; point scores under empty cells.\n");
    appendBoard(out, p, r);
    append(out, "Reason: %s\n", reasonText(r).c_str());
    append(out, "Candidates, in the engine's order:\n");
    append(out, "   #  cell    point score        value\n");
    for (int i = 0; i < r.candidateNum; i++) {
        const AnalysisCandidate &c = r.candidates[i];
        append(out, "  %2d  %-6s %12d %12d%s\n", i + 1, cellName(c.cell).c_str(), c.pointScore, c.value,
               c.cell.x == r.move.x && c.cell.y == r.move.y ? "  <- move" : "");
    }
    std::string line;
    for (int i = 0; i < r.lineLength; i++)
        line += (i ? " " : "") + cellName(r.line[i]);
    append(out, "Line: %s%s\n", line.c_str(), r.lineEndsForced ? " (the last move is forced)" : "");
    append(out, "Move: %s\n", cellName(r.move).c_str());
    append(out, "Score: %d\n", r.score);
    append(out, "Nodes: %lld\n", r.nodes);
    append(out, "Time: %.1f ms\n", r.milliseconds);
    return out;
}

int run(int argc, char **argv)
{
    bool help = false;
    const Options opt = parseOptions(argc, argv, &help);
    if (help) {
        usage(stdout);
        return 0;
    }
    LineReader in = openInput(opt.path);
    const Position p = readPosition(in, opt);
    closeInput(in);

    AnalysisPosition position;
    position.size = p.board.size;
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            position.board[x][y] = p.board.cell[x][y];
    static AnalysisResult result;
    // As the engine does at start-up, so that the time shown is the
    // analysis's and not the first touch of the search's tables.
    warmUpSearch();
    if (!analysePosition(position, p.depth, p.width, &result)) {
        fprintf(stderr, "%s: the analysis refused the position\n", kProgram);
        return 1;
    }
    const std::string out = report(p, result);
    fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--review") == 0)
            return reviewMain(argc, argv);
    try {
        return run(argc, argv);
    } catch (const ToolError &e) {
        fprintf(stderr, "%s: %s\n", kProgram, e.message.c_str());
        return 2;
    }
}

// The review of whole games: reading a .psq record or a move list, and for
// every move the design engine's analysis, Ostrel Strong's think and the
// win-by-fours solver's verdict, as text or one JSON object per move. Games
// are reviewed in child processes when several run at once, since both
// engines keep their boards and tables in globals.
#include "review.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "common.h"
#include "fastSearch.h"
#include "gameRules.h"
#include "moveReview.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "toolError.h"

namespace {

// Prefixes the error lines written here, so a message shows which tool it came from when output
// from several programs is mixed.
const char *const kProgram = "ostrel-analyse";

// Serves both as the starting value of ReviewOptions::budgetMs and as the default printed by the
// help text, so the two cannot drift apart.
constexpr int kDefaultBudgetMs = 300;

// [StrongRule]: the rule's name in the text output.
constexpr const char *kRuleNames[kStrongRules] = {"freestyle", "standard", "renju", "caro",
                                                  "caro (exact five)"};
// With --strong-depth the think has no clock: the depth alone ends it.
constexpr int kMaxJobs = 64;


// `out` is a parameter so the caller picks the stream; reviewMain sends requested help to standard
// output.
void usage(FILE *out)
{
    // The arguments after the text are matched to its conversions by position alone, so a limit
    // added to or moved in the text needs the same change in the list at the end. Literal percent
    // signs are doubled. The class limits are stored as shares of 1 and multiplied by 100 here, so
    // a stored 0.05 would print as 5. The bound shown for "best" is the least loss of the next
    // class, good.
    fprintf(out,
            "usage: ostrel-analyse --review FILE [FILE...] [--json] [--budget-ms N | --strong-depth N]\n"
            "                      [-j N] [--size N] [--rule BITS]\n"
            "Reviews every move of each game: the side, the move played, the design engine's move\n"
            "and exact minimax value at TURN settings (depth %d, width %d), Ostrel Strong's move,\n"
            "score, depth and line, and a verdict.\n"
            "\n"
            "A game is a .psq record (a first line \"Piskvorky NxN, ...\", then x,y,time per move\n"
            "with x and y counted from 1, as piskvork, ostrel-referee --records and the web page\n"
            "write it; the lines after the moves are skipped) or a move list (an optional START N,\n"
            "then x,y per move counted from 0, black first, as the page's move list and the\n"
            "analysis input). No move may follow the game's end: a win under its rule, or under\n"
            "renju black's forbidden move (which loses and may end a record).\n"
            "\n"
            "A proved win is a win by fours: the side to move plays only fours, each met by its\n"
            "one block, up to a five or a four that cannot be stopped, found by Ostrel Strong's\n"
            "solver within %d fours and %lld tried fours (deterministic). Its line is shown.\n"
            "Verdicts, for the side that moved:\n"
            "  win missed  it had a proved win and the move played does not keep it: the move is\n"
            "              neither a five nor a four after whose block it still has a proved win\n"
            "  blunder     after the move the opponent has a proved win that was not there\n"
            "              before: after Ostrel Strong's move, or failing that the design engine's,\n"
            "              in its place the opponent would have none\n"
            "  forbidden   renju only: black's move is a double three, a double four or an\n"
            "              overline, and loses\n"
            "  plain       none of these\n"
            "Classes, by the share of the mover's winning chance the move gave away: Ostrel\n"
            "Strong's score s of each position as the chance 1/(1+e^(-s/%g)), a proved win 1\n"
            "and a proved loss 0; a forced block is scored as the position after it. The\n"
            "chance before the move less the chance after it (none for Ostrel Strong's own\n"
            "move) makes it best (below %g%%), good, inaccuracy (from %g%%), mistake (from %g%%)\n"
            "or blunder (from %g%%). A forbidden move or a blunder verdict is a blunder, and so\n"
            "is a win missed unless a proved win is still there (then at least an inaccuracy).\n"
            "Each game ends with each side's count of moves by class and its accuracy: the\n"
            "mean share of its winning chance its moves kept, in percent.\n"
            "Ostrel Strong's mate scores (beyond %d) are shown as a proved win or loss in N plies\n"
            "from the position before the move, or by threats when its threat search proved it.\n"
            "\n"
            "options:\n"
            "  --json            one JSON object per move, one a line, then one with each side's\n"
            "                    counts and accuracy, instead of text\n"
            "  --budget-ms N     Ostrel Strong's time per move in milliseconds (default %d)\n"
            "  --strong-depth N  Ostrel Strong searches to depth N with no clock instead\n"
            "                    (deterministic, for tests)\n"
            "  -j N              review N files at once (default 1); each file's output stays\n"
            "                    together, in the order given\n"
            "  --size N          board side for a move list without START (default 20)\n"
            "  --rule BITS       the rule, as INFO rule's bits: 0 freestyle (default), 1 standard\n"
            "                    (exactly five), 4 renju, 8 caro (six or more, or five not blocked\n"
            "                    at both ends), 9 caro with exact five; Ostrel Strong, the wins by\n"
            "                    fours and the game's end follow it. The design engine plays freestyle\n"
            "                    whatever the rule, and its move and value are shown as it sees them.\n"
            "\n"
            "Cells are x,y from 0, x the column, y the row. Values and scores are from the view of\n"
            "the side that moves. A progress line goes to standard error when it is a terminal.\n"
            "exit status: 0 all reviewed; 2 a bad option, or a file unreadable or bad (one line on\n"
            "standard error naming the file and line; nothing on standard output for that file).\n",
            kTurnDepth, kTurnWidth, kProofFours, kProofNodes, kChanceScale, kClassLeastLoss[kClassGood] * 100,
            kClassLeastLoss[kClassInaccuracy] * 100, kClassLeastLoss[kClassMistake] * 100,
            kClassLeastLoss[kClassBlunder] * 100, kMateBound, kDefaultBudgetMs);
}

// The parsed command line, read-only once parseReviewOptions returns it. Forked children work from
// their inherited copy.
struct ReviewOptions {
    // Kept in command line order, which is also the order the results are written in, whichever
    // review finishes first.
    std::vector<std::string> files;
    bool json = false;
    int budgetMs = kDefaultBudgetMs;
    int strongDepth = 0;  // 0: the clock decides
    int jobs = 1;
    int size = kMaxSide;
    // Held as raw bits because two readers translate them: gameRuleOf for judging where the game
    // ends and strongRuleOf for the search.
    int ruleBits = 0;  // as INFO rule sends them
};

// Takes the argument after the option and moves *i onto it, so the caller's loop does not read the
// number again as a file name. Fails by throwing ToolError, so a returned value is within least
// and most.
int numberOption(int argc, char **argv, int *i, const char *name, int least, int most)
{
    if (*i + 1 >= argc)
        fail(format("%s needs a number", name));
    const char *text = argv[++*i];
    char *end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    // Each test catches something strtol lets through: an empty argument leaves *end at the
    // terminator and would read as 0, "300ms" stops at the "m", and an overflow shows only in
    // errno, which is why errno is cleared before the call. Since both bounds are ints, the later
    // cast cannot lose digits.
    if (!*text || *end || errno || v < least || v > most)
        fail(format("%s needs a number from %d to %d, not \"%s\"", name, least, most, text));
    return static_cast<int>(v);
}

// Options and files may be mixed in any order, and a repeated option keeps its last value. Help is
// only flagged, not acted on, so a bad option elsewhere on the line still fails first.
ReviewOptions parseReviewOptions(int argc, char **argv, bool *help)
{
    ReviewOptions opt;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            *help = true;
        } else if (a == "--review") {
            // The mode's switch; the files are the arguments that are not options.
        } else if (a == "--json") {
            opt.json = true;
        } else if (a == "--budget-ms") {
            opt.budgetMs = numberOption(argc, argv, &i, "--budget-ms", 1, 3600000);
        } else if (a == "--strong-depth") {
            opt.strongDepth = numberOption(argc, argv, &i, "--strong-depth", 1, 64);
        } else if (a == "-j" || a == "--jobs") {
            opt.jobs = numberOption(argc, argv, &i, "-j", 1, kMaxJobs);
        } else if (a == "--size") {
            opt.size = numberOption(argc, argv, &i, "--size", 1, kMaxSide);
        } else if (a == "--rule") {
            opt.ruleBits = numberOption(argc, argv, &i, "--rule", 0, 0x7fffffff);
        } else if (a.size() > 1 && a[0] == '-') {
            // The size test lets a lone "-" through to the next branch, where it counts as a file
            // name.
            fail(format("unknown option \"%s\" in --review mode (see --review --help)", a.c_str()));
        } else {
            opt.files.push_back(a);
        }
    }
    // Checked after the loop because files may come after the options; a request for help needs no
    // file.
    if (opt.files.empty() && !*help)
        fail("--review needs a game file");
    return opt;
}

// ---------------------------------------------------------------------------
// Reading a game

struct Game {
    // A side from START or a .psq header replaces this. The readers set it before the first move
    // is added, because addMove checks cells against it.
    int side = kMaxSide;
    GameRule rule = kGameFreestyle;
    // Black first, so the colour of a move is the parity of its index: even for black, odd for
    // white. Cells count from 0 whichever format they were read from.
    std::vector<Coord> moves;
};

// The casts to unsigned char matter because isspace is undefined for negative values, which a
// plain char can hold for bytes above 127. A string of blanks gives a equal to b, hence an empty
// result.
std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && isspace(static_cast<unsigned char>(s[a])))
        a++;
    while (b > a && isspace(static_cast<unsigned char>(s[b - 1])))
        b--;
    return s.substr(a, b - a);
}

// Exactly `count` comma-separated integers, blanks allowed around each.
bool parseInts(const std::string &s, int count, long values[])
{
    const char *p = s.c_str();
    for (int k = 0; k < count; k++) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (k > 0) {
            if (*p != ',')
                return false;
            p++;
            while (*p == ' ' || *p == '\t')
                p++;
        }
        // strtol by itself would skip further white space and accept a plus sign. Asking for a
        // digit, or a minus directly before one, keeps the accepted form narrow and ensures strtol
        // consumes something.
        if (!isdigit(static_cast<unsigned char>(*p)) && !(*p == '-' && isdigit(static_cast<unsigned char>(p[1]))))
            return false;
        char *end = nullptr;
        errno = 0;
        values[k] = strtol(p, &end, 10);
        // A number too long for a long still makes the line a move line. The replacement lies off
        // the board, so the later range check rejects the cell with its own message instead of the
        // line passing for text.
        if (errno)
            values[k] = 1000000;
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    // Anything but blanks after the last number refuses the line, so "7,7,120" is not a move when
    // two values are asked for, nor "7,7" when three are.
    return *p == '\0';
}

// Element i is line i + 1 of the file. Blank lines are kept as empty strings so that the line
// numbers in error messages stay right.
std::vector<std::string> readLines(const std::string &path)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        fail(format("cannot read %s: %s", path.c_str(), strerror(errno)));
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = getc(in)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Asked before fclose, since the stream may not be used after it. getc returns EOF for a read
    // error as well as at the end, so without this test a partly read file would pass for a
    // shorter game.
    const bool bad = ferror(in);
    fclose(in);
    if (bad)
        fail(format("cannot read %s", path.c_str()));
    // Keeps a last line that has no newline. A file that ends in a newline has nothing left here
    // and gains no extra empty line.
    if (!line.empty())
        lines.push_back(line);
    // Files with CR LF line ends would otherwise fail parseInts, which allows only spaces and tabs
    // after the last number.
    for (std::string &l : lines)
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
    return lines;
}

// Plays a move on the tool board, refusing a cell off the board or taken,
// and any move after the game's end: a win under its rule, or black's
// forbidden move under renju (which loses, and may end a record).
void addMove(Game &g, ToolBoard &board, const char *&ended, int lineNumber, long x, long y)
{
    if (ended)
        fail(format("line %d: a move after %s", lineNumber, ended));
    // The range test has to come before the lookup below, which uses x and y as array indexes, and
    // before the casts to int further down.
    if (x < 0 || x >= g.side || y < 0 || y >= g.side)
        fail(format("line %d: the cell is off the %d by %d board", lineNumber, g.side, g.side));
    if (board.cell[x][y] != 0)
        fail(format("line %d: cell %ld,%ld is taken", lineNumber, x, y));
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    const bool black = g.moves.size() % 2 == 0;
    // Asked while the cell is still empty, whereas winsUnderRule below is asked with the stone in
    // place; keep the two on their own sides of the assignment. Setting `ended` does not refuse
    // this move, only one that follows it.
    if (black && g.rule == kGameRenju && renjuForbiddenMove(board, cx, cy, 1))
        ended = "black's forbidden move";
    board.cell[x][y] = black ? 1 : 2;
    g.moves.push_back(Coord{cx, cy});
    if (winsUnderRule(board, cx, cy, g.rule, 1))
        ended = "five in a row";
}

// Recognises the format from the text, not the file's extension. For "Piskvorky 15x15, 11:11, 0"
// the scan starts after the nine letters and yields 15 and 15; the rest of the line is ignored.
// Blanks in the scan pattern match any amount, including none, so "15 x 15" reads the same.
bool isPsqHeader(const std::string &line, int *width, int *height)
{
    const std::string t = trimmed(line);
    if (t.size() < 9 || strncasecmp(t.c_str(), "Piskvorky", 9) != 0)
        return false;
    return sscanf(t.c_str() + 9, " %d x %d", width, height) == 2;
}

// .psq: the moves run up to the first line that is not one; a move line
// after that means a broken record rather than a finished one.
void readPsq(Game &g, const std::vector<std::string> &lines, int width, int height)
{
    // Tested before g.side takes the width, so later code can rely on a side from 1 to kMaxSide.
    if (width != height || width < 1 || width > kMaxSide)
        fail(format("line 1: a %dx%d board; square boards of 1 to %d only", width, height, kMaxSide));
    g.side = width;
    ToolBoard board;
    board.size = g.side;
    const char *ended = nullptr;
    size_t i = 1;
    long v[3];
    // Starts at the second line, since the first is the header. The file counts cells from 1, so
    // "8,8,120" becomes cell 7,7; a 0 becomes -1 and addMove refuses it. The time is required for
    // the line to count as a move but is not used.
    for (; i < lines.size() && parseInts(lines[i], 3, v); i++)
        addMove(g, board, ended, static_cast<int>(i + 1), v[0] - 1, v[1] - 1);
    // Line i is the one that stopped the loop above. If any later line still reads as a move, the
    // error names line i + 1, where the sequence broke, not the move found after it.
    for (size_t j = i; j < lines.size(); j++)
        if (parseInts(lines[j], 3, v))
            fail(format("line %zu: not a move \"x,y,time\", yet moves follow it", i + 1));
}

// Unlike readPsq, this has no trailing text to skip: after the optional START, each line that is
// not blank must be a move, and the first that is not fails the file.
void readMoveList(Game &g, const std::vector<std::string> &lines, int defaultSide)
{
    g.side = defaultSide;
    ToolBoard board;
    bool first = true;
    const char *ended = nullptr;
    long v[2];
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string t = trimmed(lines[i]);
        const int number = static_cast<int>(i + 1);
        if (t.empty())
            continue;
        // START counts only as the first line that is not blank, so the side cannot change once a
        // stone is down. The test on the sixth character keeps a word such as "STARTED" from
        // matching; it then fails as a move.
        if (first && strncasecmp(t.c_str(), "START", 5) == 0 && (t.size() == 5 || isspace((unsigned char)t[5]))) {
            if (!parseInts(trimmed(t.substr(5)), 1, v) || v[0] < 1 || v[0] > kMaxSide)
                fail(format("line %d: START needs a board side from 1 to %d", number, kMaxSide));
            g.side = static_cast<int>(v[0]);
            first = false;
            continue;
        }
        first = false;
        // Set after START has had its chance to change the side, and before addMove hands the
        // board to the rule checks.
        board.size = g.side;
        if (!parseInts(t, 2, v))
            fail(format("line %d: expected a move x,y", number));
        addMove(g, board, ended, number, v[0], v[1]);
    }
}

// A .psq header carries its own board side, so defaultSide matters only for a move list. The game
// returned has at least one move, each on a cell of its own and none after the end.
Game readGame(const std::string &path, int defaultSide, GameRule rule)
{
    const std::vector<std::string> lines = readLines(path);
    Game g;
    g.rule = rule;
    int width = 0, height = 0;
    if (!lines.empty() && isPsqHeader(lines[0], &width, &height))
        readPsq(g, lines, width, height);
    else
        readMoveList(g, lines, defaultSide);
    if (g.moves.empty())
        fail("the game has no move");
    return g;
}

// ---------------------------------------------------------------------------
// Output

std::string cellText(Coord c)
{
    return format("%d,%d", c.x, c.y);
}

std::string lineText(const Coord *cells, int length)
{
    std::string s;
    for (int i = 0; i < length; i++)
        s += (s.empty() ? "" : " ") + cellText(cells[i]);
    return s;
}

// A proved score as "proved win in N plies" / "proved loss in N plies",
// counted from the position it scores, or empty.
std::string provedText(int score, bool byThreats)
{
    if (score > kMateBound)
        return byThreats ? "proved win by threats" : format("proved win in %d plies", kMate - score);
    if (score < -kMateBound)
        return byThreats ? "proved loss by threats" : format("proved loss in %d plies", kMate + score);
    return "";
}

// Adding a half before the cast rounds to the nearest whole for the chances from 0 to 1 used here:
// 0.876 gives 88.1, cut to 88.
int percent(double chance)
{
    return static_cast<int>(chance * 100.0 + 0.5);
}

// One main line per move, then indented lines only where there is something to explain. The
// strings made inside the format calls live until the whole statement ends, so the c_str pointers
// stay valid while format reads them.
std::string textOf(const MoveReview &r)
{
    const char *side = r.black ? "black" : "white";
    const char *other = r.black ? "white" : "black";
    std::string out = format("%3d. %s %-6s design %-6s value %d", r.number, side, cellText(r.played).c_str(),
                             cellText(r.designMove).c_str(), r.designValue);
    if (r.playedValued)
        out += format(" (played %d)", r.playedValue);
    out += format("; strong %-6s score %d", cellText(r.strong.move).c_str(), r.strong.score);
    const std::string proved = provedText(r.strong.score, r.byThreats);
    // A proved score is shown as its proof in place of the depth, not beside it.
    out += proved.empty() ? format(" depth %d", r.strong.depth) : " " + proved;
    out += format("; %s, chance %d%% to %d%%; %s\n", kMoveClassNames[r.moveClass], percent(r.chanceBefore),
                  percent(r.chanceAfter), r.verdict);
    if (r.forbidden)
        out += "       forbidden to black under renju: black loses\n";
    // The mover's win by fours takes the place of the strong line, so at most one of the two is
    // shown for the mover. The opponent's win below is independent and can appear as well.
    if (r.moverHadWin)
        out += format("       %s wins by fours: %s; %s\n", side,
                      lineText(r.moverWin.cells, r.moverWin.length).c_str(),
                      r.keepsWin ? "kept" : "not kept by the move");
    else if (!proved.empty() && r.strong.pvLength > 0)
        out += format("       strong line: %s\n", lineText(r.strong.pv, r.strong.pvLength).c_str());
    if (r.opponentHasWin)
        out += format("       %s now wins by fours: %s; %s\n", other,
                      lineText(r.opponentWin.cells, r.opponentWin.length).c_str(),
                      r.avoided ? ("avoided by " + cellText(r.avoidedBy)).c_str() : "neither engine's move avoids it");
    return out;
}

std::string summaryText(const char *side, const SideSummary &s)
{
    std::string out = format("%s: %d moves", side, s.moves);
    // Runs from the highest class index down to 0, the reverse of the order jsonSide writes.
    for (int c = kMoveClasses - 1; c >= 0; c--)
        out += format(", %d %s", s.classes[c], kMoveClassNames[c]);
    return out + format("; accuracy %.1f%%\n", sideAccuracy(s));
}

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20)
            out += format("\\u%04x", c);
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string jsonCell(Coord c)
{
    return format("[%d,%d]", c.x, c.y);
}

std::string jsonLine(const Coord *cells, int length)
{
    std::string s = "[";
    for (int i = 0; i < length; i++)
        s += (i ? "," : "") + jsonCell(cells[i]);
    return s + "]";
}

// Builds one object on a single line, the newline included, so a reader can split the output by
// lines. The numbers and flags are written directly; only free text goes through jsonString.
std::string jsonOf(const std::string &file, const MoveReview &r)
{
    const StrongResult &s = r.strong;
    // The words carry their own quotes because the format below inserts the value bare, which lets
    // null come out as a JSON null and not as a string.
    const char *proved = s.score > kMateBound ? "\"win\"" : s.score < -kMateBound ? "\"loss\"" : "null";
    // 0 means no count is given: the score is not proved, or it was proved by threats. For a loss
    // the score is negative, so kMate plus the score is the distance.
    const int plies = r.byThreats ? 0 : s.score > kMateBound ? kMate - s.score : s.score < -kMateBound ? kMate + s.score : 0;
    std::string out = "{\"file\":" + jsonString(file);
    out += format(",\"move\":%d,\"side\":\"%s\",\"played\":%s", r.number, r.black ? "black" : "white",
                  jsonCell(r.played).c_str());
    out += format(",\"design\":{\"move\":%s,\"value\":%d,\"playedValue\":%s}", jsonCell(r.designMove).c_str(),
                  r.designValue, r.playedValued ? format("%d", r.playedValue).c_str() : "null");
    out += format(",\"strong\":{\"move\":%s,\"score\":%d,\"depth\":%d,\"nodes\":%lld,\"proved\":%s,\"plies\":%d,"
                  "\"pv\":%s}",
                  jsonCell(s.move).c_str(), s.score, s.depth, s.nodes, proved, plies,
                  jsonLine(s.pv, s.pvLength).c_str());
    out += format(",\"forbidden\":%s", r.forbidden ? "true" : "false");
    out += format(",\"moverWin\":%s,\"keepsWin\":%s",
                  r.moverHadWin ? jsonLine(r.moverWin.cells, r.moverWin.length).c_str() : "null",
                  r.keepsWin ? "true" : "false");
    out += format(",\"opponentWin\":%s,\"avoidedBy\":%s",
                  r.opponentHasWin ? jsonLine(r.opponentWin.cells, r.opponentWin.length).c_str() : "null",
                  r.avoided ? jsonCell(r.avoidedBy).c_str() : "null");
    out += ",\"verdict\":" + jsonString(r.verdict);
    out += format(",\"scoreAfter\":%d,\"byThreats\":%s,\"chanceBefore\":%.4f,\"chanceAfter\":%.4f,\"loss\":%.4f",
                  r.scoreAfter, r.byThreats ? "true" : "false", r.chanceBefore, r.chanceAfter, r.loss);
    out += ",\"class\":" + jsonString(kMoveClassNames[r.moveClass]) + "}\n";
    return out;
}

std::string jsonSide(const SideSummary &s)
{
    std::string out = format("{\"moves\":%d", s.moves);
    for (int c = 0; c < kMoveClasses; c++)
        out += format(",\"%s\":%d", kMoveClassNames[c], s.classes[c]);
    return out + format(",\"accuracy\":%.1f}", sideAccuracy(s));
}

// Has a "summary" key where the move objects have "move", which tells a reader that the file's
// output is complete.
std::string jsonSummary(const std::string &file, const SideSummary sides[2])
{
    return "{\"file\":" + jsonString(file) + ",\"summary\":{\"black\":" + jsonSide(sides[0]) +
           ",\"white\":" + jsonSide(sides[1]) + "}}\n";
}

// ---------------------------------------------------------------------------
// Reviewing files

void writeAll(int fd, const std::string &text)
{
    // write may take only part of the text, so the loop goes on from where it stopped, and a call
    // interrupted by a signal is tried again. Any other error ends the loop, which would otherwise
    // spin.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Reviews one file, writing its output to `out` as it goes; a bad file
// writes nothing there. Returns the error line, empty when all went well.
std::string reviewFile(const std::string &file, const ReviewOptions &opt, int out, bool progress)
{
    try {
        // The whole record is read and checked before the first write, which is what keeps a
        // malformed file from leaving half an output.
        const Game g = readGame(file, opt.size, gameRuleOf(opt.ruleBits));
        // Kept between calls, so when files are reviewed in turn the entries past `count` may
        // still hold an earlier game's moves. The side, rule, count and moves are all set again
        // for each file.
        static ReviewGame game;
        game.side = g.side;
        game.rule = strongRuleOf(opt.ruleBits);
        game.count = static_cast<int>(g.moves.size());
        std::copy(g.moves.begin(), g.moves.end(), game.moves);
        // A global, not a local: the side has to be in place before init() runs. The three steps
        // are repeated for each file because the engines' state outlives a game when files are
        // reviewed in turn.
        size = g.side;
        init();
        strongNewGame();
        if (!opt.json)
            writeAll(out, format("Game %s: %d by %d board, %zu moves, %s.\n", file.c_str(), g.side, g.side,
                                 g.moves.size(), kRuleNames[game.rule]));
        const ReviewLimits limits{opt.budgetMs, opt.strongDepth};
        // The position after each move is the one before the next: each is
        // reviewed once.
        static PositionReview positions[2];
        // Handed to judgeMove again for each move, so its contents are good only until the next
        // pass of the loop.
        static MoveReview r;
        SideSummary sides[2] = {};
        // Position k is the one before move k + 1, hence "move 1" here and i + 2 in the loop. A
        // game of n moves needs n + 1 positions, this first one included.
        if (!reviewPosition(game, 0, limits, &positions[0]))
            fail("move 1: the analysis refused the position");
        for (int i = 0; i < game.count; i++) {
            if (progress)
                fprintf(stderr, "\r%s: move %d of %d ", file.c_str(), i + 1, game.count);
            if (!reviewPosition(game, i + 1, limits, &positions[(i + 1) % 2]))
                fail(format("move %d: the analysis refused the position", i + 2));
            // The two slots swap roles by parity. For i = 0 slot 0 is before the move and slot 1
            // after; for i = 1 slot 1 is before and slot 0, just refilled, is after. The refill
            // above must therefore come before this call.
            judgeMove(game, i, positions[i % 2], positions[(i + 1) % 2], &r);
            summariseMove(r, &sides[i % 2]);
            writeAll(out, opt.json ? jsonOf(file, r) : textOf(r));
        }
        writeAll(out, opt.json ? jsonSummary(file, sides)
                               : summaryText("Black", sides[0]) + summaryText("White", sides[1]));
        if (progress)
            fprintf(stderr, "\r\033[K");
        return "";
    } catch (const ToolError &e) {
        if (progress)
            fprintf(stderr, "\r\033[K");
        return format("%s: %s: %s\n", kProgram, file.c_str(), e.message.c_str());
    }
}

// One file reviewed in a child process, its output held in temporary
// files until every file before it has been written.
struct Job {
    // Stays -1 until the job is started, so it cannot match the positive process number that a
    // successful waitpid returns.
    pid_t pid = -1;
    FILE *out = nullptr;
    FILE *err = nullptr;
    bool done = false;
    int status = 0;
};

// The child wrote through the same open file, which shares its position with the parent, so the
// parent's stream would start reading at the end without the rewind. Closing a file made by
// tmpfile also deletes it.
void copyOut(FILE *from, FILE *to)
{
    rewind(from);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, from)) > 0;)
        fwrite(buf, 1, n, to);
    fclose(from);
}

// Keeps up to opt.jobs children running, notes each as it ends, and writes finished results in
// file order. `next` is the first file not started and `written` the first not yet output, so
// written never passes next.
int reviewInParallel(const ReviewOptions &opt)
{
    const size_t count = opt.files.size();
    std::vector<Job> jobs(count);
    size_t next = 0, written = 0;
    int running = 0, status = 0;
    const bool progress = isatty(STDERR_FILENO);
    // A child inherits whatever is still buffered in these streams, so they are emptied before the
    // first fork.
    fflush(stdout);
    fflush(stderr);
    while (written < count) {
        while (running < opt.jobs && next < count) {
            Job &j = jobs[next];
            j.out = tmpfile();
            j.err = tmpfile();
            if (!j.out || !j.err)
                fail("cannot make a temporary file");
            j.pid = fork();
            if (j.pid < 0)
                fail(format("cannot start a process: %s", strerror(errno)));
            if (j.pid == 0) {
                // reviewFile turns a ToolError into text, so the child neither unwinds into the
                // parent's loop nor prints by itself. Its progress is off because the children
                // share one terminal; the parent shows a count of files instead.
                const std::string e = reviewFile(opt.files[next], opt, fileno(j.out), false);
                writeAll(fileno(j.err), e);
                // _exit leaves without flushing the inherited stdio buffers, which is why both
                // results are written straight to the descriptors.
                _exit(e.empty() ? 0 : 2);
            }
            next++;
            running++;
        }
        int childStatus = 0;
        // There is a child to wait for whenever this is reached: the job at `written` is not done,
        // and the loop above has started it if it was not running already.
        const pid_t pid = waitpid(-1, &childStatus, 0);
        if (pid < 0)
            fail(format("waiting for a review: %s", strerror(errno)));
        for (Job &j : jobs)
            if (j.pid == pid) {
                j.done = true;
                j.status = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 2;
                running--;
            }
        // Stops at the first unfinished job. If the second of three files ends first, nothing is
        // written; when the first ends, both come out in this one pass.
        for (; written < count && jobs[written].done; written++) {
            if (progress)
                fprintf(stderr, "\r\033[K");
            copyOut(jobs[written].out, stdout);
            fflush(stdout);
            copyOut(jobs[written].err, stderr);
            if (jobs[written].status != 0) {
                if (jobs[written].status != 2)
                    fprintf(stderr, "%s: %s: the review stopped\n", kProgram, opt.files[written].c_str());
                status = 2;
            }
        }
        if (progress && written < count)
            fprintf(stderr, "\r%zu of %zu files reviewed ", written, count);
    }
    return status;
}

// Runs in this process, so each file's output appears as it is made. A bad file sets the status to
// 2 and the remaining files are still reviewed.
int reviewInTurn(const ReviewOptions &opt)
{
    const bool progress = isatty(STDERR_FILENO);
    int status = 0;
    for (const std::string &file : opt.files) {
        // reviewFile writes to the descriptor directly, past stdio's buffer, so anything still
        // buffered has to go out first to keep its place.
        fflush(stdout);
        const std::string e = reviewFile(file, opt, STDOUT_FILENO, progress);
        if (!e.empty()) {
            fputs(e.c_str(), stderr);
            status = 2;
        }
    }
    return status;
}

}  // namespace

// Returns the process's exit status. Errors in the options or in starting the children arrive here
// as ToolError; an error within one game has already been turned into that file's error line by
// reviewFile.
int reviewMain(int argc, char **argv)
{
    try {
        bool help = false;
        const ReviewOptions opt = parseReviewOptions(argc, argv, &help);
        if (help) {
            usage(stdout);
            return 0;
        }
        // Called once before either path, and so before any fork: what it prepares in memory is
        // inherited by the children. Help returns earlier and does not wait for it.
        warmUpSearch();
        // With a single file there is nothing to run side by side, so -j is ignored and the output
        // and progress per move come straight through.
        if (opt.jobs > 1 && opt.files.size() > 1)
            return reviewInParallel(opt);
        return reviewInTurn(opt);
    } catch (const ToolError &e) {
        fprintf(stderr, "%s: %s\n", kProgram, e.message.c_str());
        return 2;
    }
}

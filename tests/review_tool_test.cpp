// ostrel-analyse --review through the real binary: hand-made games whose
// mistakes are known, each verdict checked against a small win-by-fours
// search written here, the JSON form parsed, both record forms read alike,
// parallel reviews in order, and bad files reported by file and line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyse_run.h"

namespace {

ToolRun runReview(const std::vector<std::string> &args)
{
    return runAnalyse(args, "");
}

// Counts only lines closed by a newline: "a\nb" gives just "a". A last line without its ending is
// dropped, which the line counts below would show.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// The JSON lines of the moves, without each game's closing summary.
std::vector<std::string> moveLinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    // The filter goes by the key's text and keeps the order, so for a single game entry i is move
    // i + 1.
    for (const std::string &line : linesOf(text))
        if (line.find("\"summary\":") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------
// A small JSON reader: enough for the review's objects.

struct Json {
    // Null is the default kind, so a value that was not filled in, or that was read from the word
    // null, compares equal to kNull.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Reads without inserting. An absent key gives one shared null value, so lookups can be
    // chained, as in `v["strong"]["move"]`, without a check at each step. The price is that a test
    // for kNull cannot tell a missing key from one written as null.
    const Json &operator[](const std::string &key) const
    {
        static const Json missing;
        const auto it = fields.find(key);
        return it == fields.end() ? missing : it->second;
    }
};

// A recursive-descent reader over one line. `i` is the next unread character, and `ok` once false
// stays false, so callers need to look at it just once, at the end. It holds a reference, so the
// string must outlive the reader.
struct JsonReader {
    const std::string &s;
    size_t i = 0;
    bool ok = true;

    void blanks()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            i++;
    }
    // Skips blanks even when the character does not match, but consumes the character itself only
    // on a match, so callers can try one alternative after another.
    bool take(char c)
    {
        blanks();
        if (i < s.size() && s[i] == c) {
            i++;
            return true;
        }
        return false;
    }
    // Does not skip blanks itself; `value` has done so before calling it.
    bool word(const char *w)
    {
        const std::string t(w);
        if (s.compare(i, t.size(), t) != 0)
            return false;
        i += t.size();
        return true;
    }
    // Expects the opening quote to be consumed already. An escape is reduced to the character
    // after the backslash: an escaped quote gives a quote, and the letter n gives a plain n, not a
    // line break.
    std::string str()
    {
        std::string out;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size())
                i++;
            out += s[i++];
        }
        // Fails when the text ended before a closing quote, the one other way out of the loop.
        ok = ok && take('"');
        return out;
    }
    Json value()
    {
        Json v;
        blanks();
        if (take('{')) {
            v.kind = Json::kObject;
            // The empty object needs its own exit, because the loop below demands at least one
            // key.
            if (take('}'))
                return v;
            // Testing `ok` before the comma ends the loop at the first error, so broken input
            // cannot keep the recursion going.
            do {
                ok = ok && take('"');
                const std::string key = str();
                ok = ok && take(':');
                v.fields[key] = value();
            } while (ok && take(','));
            ok = ok && take('}');
        } else if (take('[')) {
            v.kind = Json::kArray;
            if (take(']'))
                return v;
            do
                v.items.push_back(value());
            while (ok && take(','));
            ok = ok && take(']');
        } else if (take('"')) {
            v.kind = Json::kString;
            v.text = str();
        } else if (word("null")) {
        } else if (word("true") || word("false")) {
            v.kind = Json::kBool;
            // The word is already consumed, so the characters just behind `i` tell which one it
            // was: "true" ends in "ue", "false" in "se".
            v.flag = s[i - 1] == 'e' && s[i - 2] == 'u';
        } else {
            char *end = nullptr;
            v.kind = Json::kNumber;
            v.number = strtod(s.c_str() + i, &end);
            // `strtod` leaves `end` at the start when it finds no number, which is how any other
            // unexpected character becomes an error. `i` then stays where it was.
            ok = ok && end != s.c_str() + i;
            i = end - s.c_str();
        }
        return v;
    }
};

// The whole line must be one value: text left over after it fails the test as well. The failure
// does not stop the test, and whatever was read is still returned.
Json parseJson(const std::string &line)
{
    JsonReader r{line};
    Json v = r.value();
    r.blanks();
    EXPECT_TRUE(r.ok && r.i == line.size()) << "not one JSON value: " << line;
    return v;
}

// ---------------------------------------------------------------------------
// The test's own win by fours, by brute force on the tool's small boards:
// the attacker plays a five, or a four met by the one block, again and again.

constexpr int kSide = 15;
using Grid = std::vector<std::vector<int>>;  // [x][y]: 0 empty, 1 black, 2 white

// Takes the stone at x,y as `who`'s without reading the cell, then adds the stones joined to it on
// both sides in each direction. Six or more count as well, as under freestyle.
bool fiveAt(const Grid &g, int x, int y, int who)
{
    static const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto &d : dirs) {
        int run = 1;
        for (int sign = -1; sign <= 1; sign += 2)
            for (int k = 1; k < 5; k++) {
                const int a = x + sign * k * d[0], b = y + sign * k * d[1];
                if (a < 0 || b < 0 || a >= kSide || b >= kSide || g[a][b] != who)
                    break;
                run++;
            }
        if (run >= 5)
            return true;
    }
    return false;
}

// The empty cells where `who` would make five.
std::vector<std::pair<int, int>> fivePoints(Grid &g, int who)
{
    // Each empty cell is tried with a stone and cleared again, so the grid is unchanged on return.
    // The count is what the callers use: an open four 5..8 with both ends empty gives two cells, 4
    // and 9, and a four closed at one end gives one.
    std::vector<std::pair<int, int>> cells;
    for (int x = 0; x < kSide; x++)
        for (int y = 0; y < kSide; y++)
            if (g[x][y] == 0) {
                g[x][y] = who;
                if (fiveAt(g, x, y, who))
                    cells.push_back({x, y});
                g[x][y] = 0;
            }
    return cells;
}

// Declared ahead because the two functions call each other: this one picks a four, `afterFour`
// plays it with its block and comes back here one four shallower.
bool winsByFours(Grid &g, int att, int depth);

// `att` plays the four at x,y; the defender blocks its one five point.
bool afterFour(Grid &g, int att, int x, int y, int depth)
{
    // x,y must be empty, and the defender must have no five point left once this stone is down.
    // `winsByFours` sees to that by trying just the blocking cell when there is one to block.
    g[x][y] = att;
    const std::vector<std::pair<int, int>> fives = fivePoints(g, att);
    bool win = false;
    // One stone cannot fill two cells, and the defender has no five of its own to play first, so
    // two five points win outright.
    if (fives.size() >= 2) {
        win = true;
    } else if (fives.size() == 1) {
        // 3 - att is the other colour: 1 becomes 2 and 2 becomes 1.
        g[fives[0].first][fives[0].second] = 3 - att;
        // The one place where the depth falls, so it counts the attacker's fours, not single
        // moves.
        win = winsByFours(g, att, depth - 1);
        g[fives[0].first][fives[0].second] = 0;
    }
    // Undone on every path, the block before the four, so the caller gets back the grid it passed
    // in.
    g[x][y] = 0;
    return win;
}

bool winsByFours(Grid &g, int att, int depth)
{
    // Comes before the depth and the defender's threats, because a five on the move ends the game
    // whatever the other side has. It also means that a five in hand is still found at depth 0.
    if (!fivePoints(g, att).empty())
        return true;
    if (depth == 0)
        return false;
    // The attacker has no five here, so two five points of the defender cannot both be stopped.
    // With one, the attacker's four has to be played on that very cell.
    const std::vector<std::pair<int, int>> theirs = fivePoints(g, 3 - att);
    if (theirs.size() >= 2)
        return false;
    for (int x = 0; x < kSide; x++)
        for (int y = 0; y < kSide; y++) {
            if (g[x][y] != 0 || (theirs.size() == 1 && (theirs[0].first != x || theirs[0].second != y)))
                continue;
            // The stone is tried first to see whether it makes a four at all, then taken off,
            // since `afterFour` places it itself. Without this filter the search would follow
            // every empty cell.
            g[x][y] = att;
            const bool four = !fivePoints(g, att).empty();
            g[x][y] = 0;
            if (four && afterFour(g, att, x, y, depth))
                return true;
        }
    return false;
}

constexpr int kTestFours = 4;  // deep enough for every game here

struct Move {
    int x, y;
};

// The verdict the test's own search gives the move at `index`, with the
// review's engine moves `alternatives` as the moves that could have been.
std::string expectedVerdict(const std::vector<Move> &game, size_t index, const std::vector<Move> &alternatives)
{
    Grid g(kSide, std::vector<int>(kSide, 0));
    // Sets up the position before the judged move. Black has the even indices, so move 7 at index
    // 6 is 1 + 6 % 2 = 1, black.
    for (size_t i = 0; i < index; i++)
        g[game[i].x][game[i].y] = 1 + i % 2;
    const int mover = 1 + index % 2, other = 3 - mover;
    const Move m = game[index];
    const bool hadWin = winsByFours(g, mover, kTestFours);
    // Whether the other side has a win by fours once `mover` has played c. A move that makes five
    // ends the game, so nothing is searched after it. The cell must be empty and is cleared again.
    auto opponentWins = [&](Move c) {
        g[c.x][c.y] = mover;
        const bool five = fiveAt(g, c.x, c.y, mover);
        const bool wins = !five && winsByFours(g, other, kTestFours);
        g[c.x][c.y] = 0;
        return wins;
    };
    // The win is kept in three ways: the move makes five, it makes two five points, or it makes
    // one and the fours go on winning after the block. A move that leaves the opponent a five
    // point keeps nothing, as the opponent would finish first.
    bool kept = false;
    g[m.x][m.y] = mover;
    if (fiveAt(g, m.x, m.y, mover)) {
        kept = true;
    } else if (fivePoints(g, other).empty()) {
        const std::vector<std::pair<int, int>> fives = fivePoints(g, mover);
        if (fives.size() >= 2) {
            kept = true;
        } else if (fives.size() == 1) {
            g[fives[0].first][fives[0].second] = other;
            kept = winsByFours(g, mover, kTestFours);
            g[fives[0].first][fives[0].second] = 0;
        }
    }
    g[m.x][m.y] = 0;
    // A lost position alone is no blunder: at least one alternative must deny the opponent's win.
    // After black's open four each white move loses, so white's next move counts as plain.
    bool blunder = false;
    if (opponentWins(m))
        for (const Move &a : alternatives)
            if ((a.x != m.x || a.y != m.y) && !opponentWins(a))
                blunder = true;
    const bool missed = hadWin && !kept;
    return missed && blunder ? "win missed, blunder" : missed ? "win missed" : blunder ? "blunder" : "plain";
}

std::string moveList(const std::vector<Move> &game)
{
    std::string text = "START 15\n";
    for (const Move &m : game)
        text += std::to_string(m.x) + "," + std::to_string(m.y) + "\n";
    return text;
}

// The same game as a .psq record: 1-based cells, CR LF, a trailer after.
std::string psqRecord(const std::vector<Move> &game)
{
    std::string text = "Piskvorky 15x15, 11:11, 0\r\n";
    // The moves are held 0-based, so 7,7 is written as 8,8.
    for (const Move &m : game)
        text += std::to_string(m.x + 1) + "," + std::to_string(m.y + 1) + ",12\r\n";
    return text + "pbrain-a\r\npbrain-b\r\n-1\r\n";
}

// `at` throws when the value is null or has fewer than two items, so a missing cell fails the test
// instead of reading as 0,0.
Move cellOf(const Json &cell)
{
    return Move{static_cast<int>(cell.items.at(0).number), static_cast<int>(cell.items.at(1).number)};
}

// Black's open three on row 7, left alone by white's 14,14 (a blunder: a
// block stops it), then black plays 10,10 and lets its open four go.
const std::vector<Move> kMistakes = {{5, 7}, {0, 0}, {6, 7}, {0, 14}, {7, 7}, {14, 14}, {10, 10}, {8, 7}, {4, 7}, {3, 7}};
// The same three, and black takes its win: an open four, then the five.
const std::vector<Move> kTaken = {{5, 7}, {0, 0}, {6, 7}, {0, 14}, {7, 7}, {14, 14}, {8, 7}, {9, 7}, {4, 7}};
// Stones far apart: no four, no win by fours anywhere.
const std::vector<Move> kQuiet = {{7, 7}, {7, 8}, {2, 2}, {12, 12}, {2, 12}, {12, 2}};

// The verdicts written by hand guard against the tool and the test's own search being wrong in the
// same way.
struct VerdictCase {
    const char *name;
    const std::vector<Move> *game;
    std::vector<std::string> handVerdicts;  // as worked out by hand
};

// Entry n judges move n. In "mistakes", move 6 leaves the open three 5..7 alone and move 7 lets
// the win go. In "taken", move 8 is plain although white loses: the open four 5..8 needs both 4,7
// and 9,7 blocked.
const VerdictCase kVerdictCases[] = {
    {"mistakes", &kMistakes,
     {"plain", "plain", "plain", "plain", "plain", "blunder", "win missed", "plain", "plain", "plain"}},
    {"taken", &kTaken, {"plain", "plain", "plain", "plain", "plain", "blunder", "plain", "plain", "plain"}},
    {"quiet", &kQuiet, {"plain", "plain", "plain", "plain", "plain", "plain"}},
};

TEST(ReviewTool, VerdictsAgreeWithTheHandAndAnIndependentSearch)
{
    for (const VerdictCase &c : kVerdictCases) {
        SCOPED_TRACE(c.name);
        const std::string file = tempFile(moveList(*c.game));
        const ToolRun run = runReview({"--review", file, "--json", "--strong-depth", "4"});
        // Removed before the first ASSERT, which would leave the test and the file behind.
        unlink(file.c_str());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = moveLinesOf(run.out);
        // The loop indexes both the game and the hand verdicts by line, so a wrong count has to
        // stop the test here.
        ASSERT_EQ(lines.size(), c.game->size());
        for (size_t i = 0; i < lines.size(); i++) {
            SCOPED_TRACE("move " + std::to_string(i + 1));
            const Json v = parseJson(lines[i]);
            EXPECT_EQ(v["move"].number, i + 1);
            EXPECT_EQ(v["side"].text, i % 2 == 0 ? "black" : "white");
            EXPECT_EQ(cellOf(v["played"]).x, (*c.game)[i].x);
            EXPECT_EQ(cellOf(v["played"]).y, (*c.game)[i].y);
            EXPECT_EQ(v["verdict"].text, c.handVerdicts[i]);
            // The alternatives come from the tool's own output, but whether each of them avoids
            // the loss is decided by the test's search.
            const std::vector<Move> engines = {cellOf(v["strong"]["move"]), cellOf(v["design"]["move"])};
            EXPECT_EQ(v["verdict"].text, expectedVerdict(*c.game, i, engines));
        }
    }
}

TEST(ReviewTool, JsonCarriesTheProofLinesAndTheEnginesAnswers)
{
    const std::string file = tempFile(moveList(kMistakes));
    const ToolRun run = runReview({"--review", file, "--json", "--strong-depth", "4"});
    unlink(file.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = moveLinesOf(run.out);
    ASSERT_EQ(lines.size(), kMistakes.size());
    // Move 6: white's 14,14 leaves black an open four at either end.
    const Json blunder = parseJson(lines[5]);
    ASSERT_EQ(blunder["opponentWin"].kind, Json::kArray);
    // Three moves: the open four, white's block at one end and the five at the other.
    ASSERT_EQ(blunder["opponentWin"].items.size(), 3u);
    const Move first = cellOf(blunder["opponentWin"].items[0]);
    EXPECT_TRUE((first.x == 4 || first.x == 8) && first.y == 7);
    // Only a stone next to the three stops it. One at 9,7 would not do: black's 4,7 makes 4..7
    // with both 3,7 and 8,7 open.
    const Move avoid = cellOf(blunder["avoidedBy"]);
    EXPECT_TRUE((avoid.x == 4 || avoid.x == 8) && avoid.y == 7);
    // Move 7: black's win by fours, which the strong engine sees as mate.
    const Json missed = parseJson(lines[6]);
    // The win listed is the one black had before its move, so it is there although 10,10 let it
    // go; `keepsWin` tells the two cases apart.
    ASSERT_EQ(missed["moverWin"].kind, Json::kArray);
    EXPECT_EQ(missed["moverWin"].items.size(), 3u);
    EXPECT_FALSE(missed["keepsWin"].flag);
    EXPECT_EQ(missed["strong"]["proved"].text, "win");
    const Move strongMove = cellOf(missed["strong"]["move"]);
    EXPECT_TRUE((strongMove.x == 4 || strongMove.x == 8) && strongMove.y == 7);
    const Move designMove = cellOf(missed["design"]["move"]);
    EXPECT_TRUE((designMove.x == 4 || designMove.x == 8) && designMove.y == 7);
    // Move 7 had it been the open four: kept.
    const std::string taken = tempFile(moveList(kTaken));
    const ToolRun won = runReview({"--review", taken, "--json", "--strong-depth", "4"});
    unlink(taken.c_str());
    ASSERT_EQ(won.status, 0) << won.err;
    const std::vector<std::string> wonLines = moveLinesOf(won.out);
    ASSERT_EQ(wonLines.size(), kTaken.size());
    EXPECT_TRUE(parseJson(wonLines[6])["keepsWin"].flag);
    EXPECT_EQ(parseJson(wonLines[6])["moverWin"].kind, Json::kArray);
    // White cannot stop an open four: its loss is no blunder.
    EXPECT_EQ(parseJson(wonLines[7])["opponentWin"].kind, Json::kArray);
    EXPECT_EQ(parseJson(wonLines[7])["avoidedBy"].kind, Json::kNull);
    // Move 1 proves nothing for anyone.
    const Json quiet = parseJson(lines[0]);
    EXPECT_EQ(quiet["moverWin"].kind, Json::kNull);
    EXPECT_EQ(quiet["opponentWin"].kind, Json::kNull);
    EXPECT_EQ(quiet["strong"]["proved"].kind, Json::kNull);
}

// White's 14,14 lets black's open three stand, and black's 10,10 then lets
// its win by fours go for nothing proved: both blunders, whatever the
// scores, and each side's summary counts its moves' classes.
TEST(ReviewTool, ClassesAndEachSidesCountsAndAccuracy)
{
    const std::string file = tempFile(moveList(kMistakes));
    const ToolRun run = runReview({"--review", file, "--json", "--strong-depth", "4"});
    const ToolRun text = runReview({"--review", file, "--strong-depth", "4"});
    unlink(file.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = linesOf(run.out);
    // One line per move and the single game's summary, which is read from the last line further
    // down.
    ASSERT_EQ(lines.size(), kMistakes.size() + 1);
    const char *const classes[] = {"best", "good", "inaccuracy", "mistake", "blunder"};
    // Index 0 is black and 1 is white, as with `kept`, `moves` and the parity of the move index.
    std::map<std::string, int> counted[2];
    double kept[2] = {0, 0};
    int moves[2] = {0, 0};
    for (size_t i = 0; i < kMistakes.size(); i++) {
        const Json v = parseJson(lines[i]);
        const int side = i % 2;
        counted[side][v["class"].text]++;
        // Each move keeps 1 minus its loss, and accuracy is the mean of that in per cent. Five
        // moves with one loss of 0.5 and no other keep 4.5, which gives 100 * 4.5 / 5 = 90.
        kept[side] += 1 - v["loss"].number;
        moves[side]++;
        // Ostrel Strong's own move gives nothing away: two searches' noise.
        const Move best = cellOf(v["strong"]["move"]);
        const bool own = best.x == kMistakes[i].x && best.y == kMistakes[i].y;
        // Held at 0 from below, so a chance that rises after the move does not count as a negative
        // loss, which would lift the accuracy.
        const double given = own ? 0.0 : std::max(0.0, v["chanceBefore"].number - v["chanceAfter"].number);
        EXPECT_NEAR(v["loss"].number, given, 0.0002) << lines[i];
    }
    EXPECT_EQ(parseJson(lines[5])["class"].text, "blunder");
    EXPECT_EQ(parseJson(lines[6])["class"].text, "blunder");
    const Json summary = parseJson(lines.back())["summary"];
    for (int side = 0; side < 2; side++) {
        const Json s = summary[side == 0 ? "black" : "white"];
        EXPECT_EQ(s["moves"].number, moves[side]);
        // All five classes are checked, also those no move fell into: the map gives 0 for a class
        // it has not seen, and the summary has to agree.
        for (const char *c : classes)
            EXPECT_EQ(s[c].number, counted[side][c]) << c;
        EXPECT_NEAR(s["accuracy"].number, 100 * kept[side] / moves[side], 0.051);
    }
    // The text form ends with the same counts.
    const std::vector<std::string> textLines = linesOf(text.out);
    // Guards the subtraction below, which would wrap round with fewer than two lines.
    ASSERT_GE(textLines.size(), 2u);
    const std::string black = textLines[textLines.size() - 2], white = textLines.back();
    // The ten moves of the game alternate, so each side has five. Black's line comes before
    // white's.
    EXPECT_EQ(black.rfind("Black: 5 moves, ", 0), 0u) << black;
    EXPECT_EQ(white.rfind("White: 5 moves, ", 0), 0u) << white;
    EXPECT_NE(white.find(std::to_string(counted[1]["blunder"]) + " blunder"), std::string::npos) << white;
    EXPECT_NE(black.find(std::to_string(counted[0]["blunder"]) + " blunder"), std::string::npos) << black;
}

// A forced block is scored as the position after it, by a real search,
// not as an even position with no depth; a proved win's plies count from
// the move shown, one fewer at each move of the finish.
TEST(ReviewTool, ForcedBlocksAreSearchedAndMateDistancesCountDown)
{
    const std::string mistakes = tempFile(moveList(kMistakes)), taken = tempFile(moveList(kTaken));
    const ToolRun a = runReview({"--review", mistakes, "--json", "--strong-depth", "4"});
    const ToolRun b = runReview({"--review", taken, "--json", "--strong-depth", "4"});
    unlink(mistakes.c_str());
    unlink(taken.c_str());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // Move 10: white's 3,7 blocks black's four 4..7, the only answer.
    const Json forced = parseJson(moveLinesOf(a.out)[9])["strong"];
    EXPECT_EQ(cellOf(forced["move"]).x, 3);
    EXPECT_EQ(cellOf(forced["move"]).y, 7);
    // A block answered straight from a rule would show no search behind it; a depth above 0 shows
    // that the position after it was searched.
    EXPECT_GT(forced["depth"].number, 0);
    // Moves 7 to 9 of the win taken: black's open four, white's block, the five.
    const std::vector<std::string> won = moveLinesOf(b.out);
    // Counted from the move shown up to the five: open four, block, five is 3, block and five is
    // 2, the five alone is 1. The result is given for the side to move, so white's block in the
    // middle reads as a loss.
    const int plies[] = {3, 2, 1};
    const char *proved[] = {"win", "loss", "win"};
    for (int k = 0; k < 3; k++) {
        const Json v = parseJson(won[6 + k])["strong"];
        EXPECT_EQ(v["proved"].text, proved[k]) << won[6 + k];
        EXPECT_EQ(v["plies"].number, plies[k]) << won[6 + k];
    }
}

TEST(ReviewTool, PsqRecordsReadAsMoveLists)
{
    const std::string list = tempFile(moveList(kMistakes)), psq = tempFile(psqRecord(kMistakes));
    const ToolRun a = runReview({"--review", list, "--strong-depth", "3"});
    const ToolRun b = runReview({"--review", psq, "--strong-depth", "3"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // Only the file name in the heading differs.
    const std::vector<std::string> la = linesOf(a.out), lb = linesOf(b.out);
    ASSERT_EQ(la.size(), lb.size());
    // Starts at 1 to pass over the heading, where the two file names stand.
    for (size_t i = 1; i < la.size(); i++)
        EXPECT_EQ(la[i], lb[i]);
    // Cells are shown 0-based, as in the move list; the record itself has this move as 11,11.
    EXPECT_NE(a.out.find("  7. black 10,10"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("win missed"), std::string::npos);
    EXPECT_NE(a.out.find("blunder"), std::string::npos);
    unlink(list.c_str());
    unlink(psq.c_str());
}

TEST(ReviewTool, ParallelReviewsKeepEachFileTogetherInOrder)
{
    const std::string a = tempFile(moveList(kMistakes)), b = tempFile(moveList(kQuiet)),
                      c = tempFile(psqRecord(kQuiet));
    const ToolRun one = runReview({"--review", a, b, c, "--json", "--strong-depth", "3"});
    // The two outputs are compared as whole strings, so lines of different files mixed together,
    // or files out of the order given, would fail.
    const ToolRun many = runReview({"-j", "3", "--review", a, b, c, "--json", "--strong-depth", "3"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out, one.out);
    // The quiet game is read twice, once in each record form: 10 + 2 * 6 = 22 move lines, and 25
    // lines with the three summaries.
    EXPECT_EQ(moveLinesOf(one.out).size(), kMistakes.size() + 2 * kQuiet.size());
    EXPECT_EQ(linesOf(one.out).size(), kMistakes.size() + 2 * kQuiet.size() + 3);
    for (const std::string &f : {a, b, c})
        unlink(f.c_str());
}

// Black's 8,7 makes two open threes (6..8 across, 8,5..8,7 up): renju's
// forbidden move, which loses; under freestyle an ordinary move.
const std::vector<Move> kDoubleThree = {{6, 7}, {0, 0}, {7, 7}, {0, 14}, {8, 5}, {14, 0}, {8, 6}, {14, 14}, {8, 7}};

TEST(ReviewTool, RenjusForbiddenMoveIsJudgedAndEndsTheGame)
{
    const std::string file = tempFile(moveList(kDoubleThree));
    const ToolRun renju = runReview({"--review", file, "--json", "--strong-depth", "2", "--rule", "4"});
    // The same file without `--rule` is the control: it shows that the verdict comes from the rule
    // and not from the position.
    const ToolRun free = runReview({"--review", file, "--json", "--strong-depth", "2"});
    unlink(file.c_str());
    ASSERT_EQ(renju.status, 0) << renju.err;
    ASSERT_EQ(free.status, 0) << free.err;
    const std::vector<std::string> r = moveLinesOf(renju.out), f = moveLinesOf(free.out);
    ASSERT_EQ(r.size(), kDoubleThree.size());
    ASSERT_EQ(f.size(), kDoubleThree.size());
    EXPECT_EQ(parseJson(r.back())["verdict"].text, "forbidden");
    EXPECT_TRUE(parseJson(r.back())["forbidden"].flag);
    EXPECT_FALSE(parseJson(f.back())["forbidden"].flag);
    EXPECT_NE(parseJson(f.back())["verdict"].text, "forbidden");
    // Renju's black never plays the forbidden cell itself.
    const Move strong = cellOf(parseJson(r.back())["strong"]["move"]);
    EXPECT_FALSE(strong.x == 8 && strong.y == 7);

    std::vector<Move> after = kDoubleThree;
    after.push_back({13, 13});
    const std::string longer = tempFile(moveList(after));
    const ToolRun refused = runReview({"--review", longer, "--strong-depth", "2", "--rule", "4"});
    unlink(longer.c_str());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 11: a move after black's forbidden move"), std::string::npos) << refused.err;
}

// Shows which rows end a game by whether a further move may follow. `accepted` means that black's
// row does not win under the rule, so the last move is legal and the whole game is reviewed.
struct RuleReadCase {
    const char *name;
    std::vector<Move> game;  // its last move comes after black's row
    const char *rule;
    bool accepted;
};

TEST(ReviewTool, GamesEndWhereTheirRuleSaysAFiveWins)
{
    // Black's 3,0 joins 0..2 and 4..5 into six; white keeps gaps.
    const std::vector<Move> six = {{0, 0}, {0, 9}, {1, 0}, {2, 9}, {2, 0}, {4, 9},
                                   {4, 0}, {6, 9}, {5, 0}, {8, 9}, {3, 0}, {13, 13}};
    // Black's five 1..5 on row 5 between white's 0,5 and 6,5.
    const std::vector<Move> blocked = {{1, 5}, {0, 5}, {2, 5}, {6, 5}, {3, 5}, {9, 9},
                                       {4, 5}, {11, 11}, {5, 5}, {13, 13}};
    // The six ends the game under 0, 4 and 8 but not under 1 and 9. The five closed at both ends
    // ends it under 0 and 1 but not under 8 and 9. So 9 joins the limits of 1 and 8.
    const RuleReadCase cases[] = {
        {"six under freestyle", six, "0", false},     {"six under standard", six, "1", true},
        {"six under renju (black)", six, "4", false}, {"blocked five under freestyle", blocked, "0", false},
        {"blocked five under caro", blocked, "8", true}, {"blocked five under standard", blocked, "1", false},
        {"six under caro", six, "8", false},            {"six under caro with exact five", six, "9", true},
        {"blocked five under caro with exact five", blocked, "9", true},
    };
    for (const RuleReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tempFile(moveList(c.game));
        const ToolRun run = runReview({"--review", file, "--json", "--strong-depth", "1", "--rule", c.rule});
        unlink(file.c_str());
        if (c.accepted) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(moveLinesOf(run.out).size(), c.game.size());
        } else {
            EXPECT_EQ(run.status, 2);
            // Just the common start of the message is checked, since the rest of it may differ
            // with the rule.
            EXPECT_NE(run.err.find("a move after"), std::string::npos) << run.err;
        }
    }
}

struct BadCase {
    const char *name;
    std::string content;
    const char *expected;  // in the error line, after the file name
};

TEST(ReviewTool, BadGamesNameTheFileAndLine)
{
    const BadCase cases[] = {
        {"bad move line", "START 15\n7,7\n7,x\n", "line 3: expected a move x,y"},
        {"off the board", "START 15\n7,7\n15,3\n", "line 3: the cell is off the 15 by 15 board"},
        {"taken cell", "7,7\n7,7\n", "line 2: cell 7,7 is taken"},
        {"after five", "START 15\n0,0\n0,9\n1,0\n1,9\n2,0\n2,9\n3,0\n3,9\n4,0\n5,9\n", "line 11: a move after five"},
        {"broken psq", "Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\nnonsense\r\n9,9,0\r\n", "line 3: not a move"},
        {"psq off board", "Piskvorky 15x15, 11:11, 0\r\n16,1,0\r\n", "line 2: the cell is off the 15 by 15 board"},
        {"empty", "", "the game has no move"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tempFile(c.content);
        const ToolRun run = runReview({"--review", file, "--strong-depth", "2"});
        unlink(file.c_str());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The message must begin with the program and the file, then the place; text after the
        // expected part is allowed.
        const std::string prefix = "ostrel-analyse: " + file + ": " + c.expected;
        EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    }
}

TEST(ReviewTool, AMissingFileIsReportedAndTheOthersStillReviewed)
{
    // The missing file is named first on the command line, so the good one is reviewed only if the
    // tool goes on after the error. The exit status still reports the failure.
    const std::string good = tempFile(moveList(kQuiet));
    const std::string missing = "/tmp/ostrel-review-test-no-such-file";
    const ToolRun run = runReview({"--review", missing, good, "--json", "--strong-depth", "2"});
    unlink(good.c_str());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("ostrel-analyse: " + missing + ": cannot read", 0), 0u) << run.err;
    EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    EXPECT_EQ(moveLinesOf(run.out).size(), kQuiet.size());
}

TEST(ReviewTool, HelpDefinesTheVerdicts)
{
    const ToolRun run = runReview({"--review", "--help"});
    EXPECT_EQ(run.status, 0);
    // Help asked for is no error: it goes to standard output with status 0, although no file
    // follows `--review`.
    EXPECT_EQ(run.err, "");
    for (const char *word : {"win missed", "blunder", "plain", "win by fours", "--budget-ms", "--strong-depth", "-j N"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST(ReviewTool, BadOptionsExitTwo)
{
    // The first list is spelled out as a vector to give the braced list its element type, which
    // the plain brace lists after it cannot supply. The last one has an option of the review
    // without `--review` itself.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--review"}, {"--review", "x", "--budget-ms", "0"}, {"--review", "x", "-j", "z"},
          {"--review", "x", "--frobnicate"}, {"--review", "x", "--rule", "-1"}, {"--rule", "4"}}) {
        const ToolRun run = runReview(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    }
}

}  // namespace

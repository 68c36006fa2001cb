// Ostrel Strong through its real binary: the name it gives, the front end it
// shares with the design's engine, the manager's clock settings, the forced
// moves, and whole games against the design's engine under the referee.
//
// The engine command is OSTREL_STRONG_ENGINE from the environment (e.g.
// "wine /path/pbrain-ostrel-strong.exe") or the binary built with the tests;
// OSTREL_ENGINE, which the design engine's tests read, is not used here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

namespace {

// engine_process starts whatever OSTREL_ENGINE names, so it is pointed at
// the strong engine before any test runs.
const bool kStrongEngineChosen = [] {
    chooseStrongEngine();
    return true;
}();

const std::string kStartup =
    "MESSAGE Gomoku AI should not be started directly. Please install gomoku manager "
    "(https://gomocup.org/download-gomocup-manager/). Then enter path to this exe file in players settings.";
const std::string kAbout =
    "name=\"Ostrel Strong\", version=\"2026\", author=\"Tobrin\", country=\"China\", "
    "email=\"ostrel.engine@gmail.com\"";
const char *const kMove = "<move>";  // stands for any well-formed move
// No reply may take longer than this, whatever the clock settings: a hang
// is a failure, not a slow move.
constexpr int kHangMs = 10000;

using Lines = std::vector<std::string>;
using Cell = std::pair<int, int>;

struct Transcript {
    const char *name;
    std::string input;
    Lines replies;  // everything after the start-up line; kMove for any move
};

void expectTranscript(const Transcript &t)
{
    const Session s = runSession(t.input);
    ASSERT_FALSE(s.lines.empty()) << t.name << ": no start-up line";
    EXPECT_EQ(s.lines[0], kStartup) << t.name;
    const Lines got(s.lines.begin() + 1, s.lines.end());
    ASSERT_EQ(got.size(), t.replies.size()) << t.name << ": " << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); i++) {
        if (t.replies[i] == kMove)
            EXPECT_TRUE(isMoveReply(got[i])) << t.name << " line " << i << ": " << got[i];
        else
            EXPECT_EQ(got[i], t.replies[i]) << t.name << " line " << i;
    }
    EXPECT_EQ(s.status, 0) << t.name;
}

TEST(StrongProtocol, AboutNamesOstrelStrong)
{
    const Session s = runSession("ABOUT\n");
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[1], kAbout);
    EXPECT_EQ(s.lines[1].rfind("name=\"Ostrel Strong\"", 0), 0u);
}

// The front end is the design engine's own: a few sessions of each kind,
// with the strong engine's moves read only as moves.
TEST(StrongProtocol, SharedFrontEnd)
{
    const std::string long1100(1100, 'A');
    const Transcript cases[] = {
        {"command words, case and unknown lines", "start 15\nFOO bar\n\nBEGIN\nabout\nEND\nABOUT\n",
         {"OK", "UNKNOWN FOO bar", "UNKNOWN ", "7,7", kAbout}},
        {"CR LF, a lone CR and an overlong line", "START 20\r\nFOO\rBAR\r\n" + long1100 + "\nABOUT\n",
         {"OK", "UNKNOWN FOO BAR", "UNKNOWN " + long1100.substr(0, 1023), kAbout}},
        {"START errors leave the board", "START 15\nBEGIN\nSTART\nSTART 21\nSTART 0\nTAKEBACK 7,7\n",
         {"OK", "7,7", "ERROR bad START parameter", "ERROR unsupported board size",
          "ERROR unsupported board size", "OK"}},
        {"BEGIN on an occupied centre", "START 15\nBEGIN\nBEGIN\nTAKEBACK 7,7\nBEGIN\n",
         {"OK", "7,7", "ERROR centre is not empty", "OK", "7,7"}},
        {"TURN errors, then a move", "INFO timeout_turn 200\nSTART 20\nTURN 10 ,11\nTURN a,b\nTURN 20,5\n"
         "TURN -1,5\nTURN 10,10\nTURN 10,10\n",
         {"OK", "ERROR bad TURN parameters", "ERROR bad TURN parameters", "ERROR bad coordinates",
          "ERROR bad coordinates", kMove, "ERROR bad coordinates"}},
        {"a board with no empty cell", "START 1\nTURN 0,0\nBOARD\nDONE\nTAKEBACK 0,0\nBEGIN\n",
         {"OK", "ERROR board is full", "ERROR board is full", "OK", "0,0"}},
        {"BOARD skips bad lines; the last empty cell",
         "START 2\nBOARD\n0,0,1\nx,y,1\n5,5,1\n0,1,2\n1,0,2\n0,0,3\nDONE\nBOARD\nDONE\n",
         {"OK", "1,1", "ERROR board is full"}},
        {"INFO is silent, whatever its key and value",
         "INFO timeout_turn 200\nINFO TIMEOUT_MATCH 0\nINFO max_memory abc\nINFO rule\nINFO\nINFO colour 1\n"
         "INFO time_left -99999999999999999999\nINFO folder C:\\a b\nABOUT\n",
         {kAbout}},
        {"TAKEBACK and RESTART", "START 20\nBEGIN\nTAKEBACK 10,10\nTAKEBACK 10,10\nTAKEBACK 3\nRESTART\nBEGIN\n",
         {"OK", "10,10", "OK", "ERROR bad coordinates", "ERROR bad TAKEBACK parameters", "OK", "10,10"}},
        {"PLAY is silent; END stops reading", "PLAY 3,4\nEND\nABOUT\n", {}},
        {"input ending inside a BOARD block", "START 20\nBOARD\n1,1,1\n", {"OK"}},
        {"moves before any START play on 20 by 20", "INFO timeout_turn 200\nTURN 19,19\nTAKEBACK 19,19\n",
         {kMove, "OK"}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

// A memory budget below what the engine works in is raised to its minimum,
// and the manager is told so once. A value that is not a plain integer is
// no setting: read as a number, "1e9" would be a budget of 1 byte.
TEST(StrongMemory, ABudgetBelowTheMinimumIsSaidOnce)
{
    const Transcript cases[] = {
        {"below the minimum, sent again and lower",
         "INFO max_memory 1000000\nINFO max_memory 1000000\nINFO max_memory 2000\nABOUT\n",
         {"MESSAGE max_memory 1000000 is below the 16777216 bytes Ostrel Strong needs; it uses 16777216", kAbout}},
        {"the minimum itself, no limit, a league's budget",
         "INFO max_memory 16777216\nINFO max_memory 0\nINFO max_memory 350000000\nABOUT\n", {kAbout}},
        {"not plain integers", "INFO max_memory 1e9\nINFO max_memory 5MB\nINFO max_memory 0x10\nINFO max_memory +\nABOUT\n",
         {kAbout}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

// An engine process driven one command at a time, as a manager drives it.
struct Game {
    EngineProcess engine;
    int side = 20;
    std::set<Cell> stones;
};

void startGame(Game &g, int side)
{
    ASSERT_TRUE(startEngine(g.engine));
    std::string line;
    ASSERT_TRUE(readReply(g.engine, line, kHangMs));
    ASSERT_EQ(line, kStartup);
    g.side = side;
    sendText(g.engine, "START " + std::to_string(side) + "\n");
    ASSERT_TRUE(readReply(g.engine, line, kHangMs));
    ASSERT_EQ(line, "OK");
}

// Sends a command that asks for a move and checks the reply is one: on the
// board and on a cell no stone the test knows of holds. Records the stone.
Cell askMove(Game &g, const std::string &command)
{
    sendText(g.engine, command + "\n");
    std::string line;
    if (!readReply(g.engine, line, kHangMs)) {
        ADD_FAILURE() << command << ": no reply within " << kHangMs << " ms";
        return {-1, -1};
    }
    int x = -1, y = -1;
    EXPECT_TRUE(isMoveReply(line) && sscanf(line.c_str(), "%d,%d", &x, &y) == 2) << command << " -> " << line;
    EXPECT_TRUE(x >= 0 && x < g.side && y >= 0 && y < g.side) << command << " -> " << line;
    EXPECT_EQ(g.stones.count({x, y}), 0u) << command << " -> " << line << " is taken";
    g.stones.insert({x, y});
    return {x, y};
}

void send(Game &g, const std::string &lines)
{
    sendText(g.engine, lines);
}

void endGame(Game &g)
{
    sendText(g.engine, "END\n");
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(g.engine, rest, kHangMs), 0);
    EXPECT_TRUE(rest.empty()) << ::testing::PrintToString(rest);
}

// A BOARD block of the given stones (field 1 the engine's, 2 the opponent's),
// recorded as taken.
std::string boardBlock(Game &g, std::initializer_list<std::pair<Cell, int>> stones)
{
    std::string block = "BOARD\n";
    for (const auto &s : stones) {
        block += std::to_string(s.first.first) + "," + std::to_string(s.first.second) + "," +
                 std::to_string(s.second) + "\n";
        g.stones.insert(s.first);
    }
    return block + "DONE";
}

// TURN on the first free cell at or after (x, y), row by row: the engine's
// own last move may have taken (x, y).
std::string turn(Game &g, int x, int y)
{
    while (g.stones.count({x, y}))
        if (++x == g.side) {
            x = 0;
            y = (y + 1) % g.side;
        }
    g.stones.insert({x, y});
    return "TURN " + std::to_string(x) + "," + std::to_string(y);
}

// A midgame with nothing forced for either side.
const std::initializer_list<std::pair<Cell, int>> kMidgame = {
    {{10, 10}, 2}, {{10, 11}, 1}, {{11, 10}, 2}, {{9, 11}, 1}, {{12, 9}, 2}, {{11, 12}, 1},
    {{9, 9}, 2},   {{13, 8}, 1},  {{8, 12}, 2},  {{12, 12}, 1},
};

// The clock settings reach the engine through INFO; whatever they say, every
// move command gets a legal move, and a turn of 0 gets one at once (the
// deadline only guards against a hang: speed is the bench's business).
TEST(StrongClock, EveryClockSettingGetsALegalMove)
{
    const struct {
        const char *name;
        const char *info;
    } cases[] = {
        {"answer at once", "INFO timeout_turn 0\n"},
        {"200 ms a move", "INFO timeout_turn 200\n"},
        {"a match clock, the turn's 0 overridden",
         "INFO timeout_turn 0\nINFO timeout_turn 5000\nINFO timeout_match 30000\nINFO time_left 3000\n"},
        {"the match nearly over", "INFO timeout_turn 5000\nINFO timeout_match 180000\nINFO time_left 40\n"},
        {"no match limit", "INFO timeout_turn 300\nINFO timeout_match 0\nINFO time_left 2147483647\n"},
        {"the smallest memory", "INFO timeout_turn 200\nINFO max_memory 16777216\n"},
        {"memory unlimited", "INFO timeout_turn 200\nINFO max_memory 0\n"},
        {"negative values", "INFO timeout_turn -1\nINFO timeout_match -5\nINFO time_left -5\nINFO max_memory -1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        ASSERT_NO_FATAL_FAILURE(startGame(g, 20));
        send(g, c.info);
        askMove(g, boardBlock(g, {}));
        askMove(g, turn(g, 10, 10));
        send(g, "RESTART\n");
        std::string line;
        ASSERT_TRUE(readReply(g.engine, line, kHangMs));
        EXPECT_EQ(line, "OK");
        g.stones.clear();
        askMove(g, boardBlock(g, kMidgame));
        askMove(g, turn(g, 14, 7));
        endGame(g);
    }
}

// A five beats everything, and the other side's four must be blocked: on
// each position, under a clock that leaves no time to search and under one
// that does.
TEST(StrongClock, TakesItsFiveAndBlocksTheOpponentsFour)
{
    const struct {
        const char *name;
        std::initializer_list<std::pair<Cell, int>> stones;
        Cell expect;  // {-1, -1}: either end of the open four
    } cases[] = {
        {"its own open four",
         {{{5, 5}, 1}, {{6, 5}, 1}, {{7, 5}, 1}, {{8, 5}, 1}, {{6, 6}, 2}, {{7, 7}, 2}, {{8, 8}, 2}},
         {-1, -1}},
        {"its own closed four", {{{4, 3}, 2}, {{5, 3}, 1}, {{6, 3}, 1}, {{7, 3}, 1}, {{8, 3}, 1}, {{12, 12}, 2},
                                 {{12, 13}, 2}},
         {9, 3}},
        {"its own broken four, diagonal", {{{2, 2}, 1}, {{3, 3}, 1}, {{5, 5}, 1}, {{6, 6}, 1}, {{10, 2}, 2},
                                           {{10, 3}, 2}, {{10, 4}, 2}},
         {4, 4}},
        {"its four against the opponent's four", {{{5, 3}, 2}, {{6, 3}, 2}, {{7, 3}, 2}, {{8, 3}, 2}, {{4, 3}, 1},
                                                  {{1, 10}, 1}, {{1, 11}, 1}, {{1, 12}, 1}, {{1, 13}, 1}, {{1, 9}, 2}},
         {1, 14}},
        {"blocks a closed four", {{{5, 3}, 2}, {{6, 3}, 2}, {{7, 3}, 2}, {{8, 3}, 2}, {{4, 3}, 1}, {{12, 12}, 1}},
         {9, 3}},
        {"blocks a broken four, vertical", {{{9, 4}, 2}, {{9, 5}, 2}, {{9, 7}, 2}, {{9, 8}, 2}, {{3, 3}, 1},
                                            {{15, 15}, 1}},
         {9, 6}},
        {"blocks a four at the edge", {{{0, 0}, 2}, {{1, 0}, 2}, {{2, 0}, 2}, {{3, 0}, 2}, {{10, 10}, 1},
                                       {{11, 11}, 1}},
         {4, 0}},
    };
    for (const char *clock : {"INFO timeout_turn 0\n", "INFO timeout_turn 200\n"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + clock);
            Game g;
            ASSERT_NO_FATAL_FAILURE(startGame(g, 20));
            send(g, clock);
            const Cell got = askMove(g, boardBlock(g, c.stones));
            if (c.expect.first >= 0)
                EXPECT_EQ(got, c.expect);
            else
                EXPECT_TRUE(got == Cell(4, 5) || got == Cell(9, 5)) << got.first << "," << got.second;
            endGame(g);
        }
    }
}

// The rule INFO names changes what wins: under exact five the engine takes
// no overline for its five and still blocks the other side's exact five;
// under renju, as black (equal stone counts: it moved first), it never
// plays the forbidden double four that freestyle would win with at once,
// and it plays the four-three that only a fake three makes look forbidden;
// under caro it takes its six and blocks the other side's, and makes no
// five between the other side's stones, while caro with exact five leaves
// sixes be.
TEST(StrongRules, PlaysUnderTheRuleItIsGiven)
{
    // Own 3..6 and 8 on row 3 with the left end taken: only 7,3 completes
    // a row, and it is six long. The other side has a closed four on row 10.
    const std::initializer_list<std::pair<Cell, int>> overlineOrBlock = {
        {{3, 3}, 1},   {{4, 3}, 1},   {{5, 3}, 1},   {{6, 3}, 1},   {{8, 3}, 1},   {{2, 3}, 2},
        {{10, 10}, 2}, {{11, 10}, 2}, {{12, 10}, 2}, {{13, 10}, 2}, {{9, 10}, 1},  {{15, 2}, 2}};
    // The other side's row 12 only grows into six (0,12 is ours); its row
    // 8 is an exact four, blocked at 4,8.
    const std::initializer_list<std::pair<Cell, int>> exactFour = {
        {{1, 12}, 2}, {{2, 12}, 2}, {{3, 12}, 2}, {{4, 12}, 2}, {{6, 12}, 2}, {{0, 12}, 1},
        {{5, 8}, 2},  {{6, 8}, 2},  {{7, 8}, 2},  {{8, 8}, 2},  {{4, 8}, 1},  {{15, 15}, 1}, {{17, 17}, 1}};
    // Black's double four at 7,7, each four closed by a white stone.
    const std::initializer_list<std::pair<Cell, int>> doubleFour = {
        {{4, 7}, 1},   {{5, 7}, 1},   {{6, 7}, 1},   {{7, 4}, 1},   {{7, 5}, 1},   {{7, 6}, 1},
        {{3, 7}, 2},   {{7, 3}, 2},   {{15, 15}, 2}, {{17, 15}, 2}, {{15, 17}, 2}, {{17, 17}, 2}};
    // The engine is white (fewer stones): its four at 5,6 can only be
    // blocked at 5,7, where black would make six. Under freestyle that six
    // is black's five to stop first.
    const std::initializer_list<std::pair<Cell, int>> forbiddenBlock = {
        {{5, 3}, 1}, {{5, 4}, 1}, {{5, 5}, 1}, {{2, 7}, 2}, {{3, 7}, 2},
        {{4, 7}, 2}, {{6, 7}, 2}, {{7, 7}, 2}, {{5, 2}, 2}, {{15, 15}, 2}};
    // The engine is black (equal counts, to move). Its 7,7 is a four (five
    // at 6,6), a real three up column 7 and a three along row 7 whose one
    // straight-four cell 6,7 is a double three: a fake three, so 7,7 is a
    // legal four-three, and the four then the straight four at 7,6 or 7,10
    // win. Taking every three as real, 7,7 would be a double three.
    const std::initializer_list<std::pair<Cell, int>> fakeThree = {
        {{4, 7}, 1},   {{5, 7}, 1},   {{7, 8}, 1},   {{7, 9}, 1},   {{8, 8}, 1},   {{9, 9}, 1},
        {{10, 10}, 1}, {{5, 6}, 1},   {{5, 8}, 1},   {{4, 9}, 1},   {{2, 12}, 1},  {{8, 6}, 1},
        {{11, 11}, 2}, {{6, 8}, 2},   {{5, 9}, 2},   {{4, 10}, 2},  {{5, 5}, 2},   {{19, 0}, 2},
        {{19, 3}, 2},  {{16, 0}, 2},  {{0, 19}, 2},  {{3, 19}, 2},  {{19, 19}, 2}, {{16, 19}, 2}};
    // The engine is black and lost: the other side's four on column 5 can
    // only be stopped at 5,7, its six. The first empty cell, 0,0, is a
    // double four of its own; with no move to search it must still pick a
    // legal cell.
    const std::initializer_list<std::pair<Cell, int>> lostBlack = {
        {{2, 7}, 1},   {{3, 7}, 1},   {{4, 7}, 1},   {{6, 7}, 1},   {{7, 7}, 1},   {{5, 2}, 1},
        {{0, 1}, 1},   {{0, 2}, 1},   {{0, 3}, 1},   {{1, 0}, 1},   {{2, 0}, 1},   {{3, 0}, 1},
        {{5, 3}, 2},   {{5, 4}, 2},   {{5, 5}, 2},   {{5, 6}, 2},   {{0, 5}, 2},   {{5, 0}, 2},
        {{19, 19}, 2}, {{19, 16}, 2}, {{16, 19}, 2}, {{19, 12}, 2}, {{12, 19}, 2}, {{15, 15}, 2}};
    // The other side's row 10: X O O _ O O O X at 0..7, the gap a six
    // between two of ours. Own column 12: O _ X X X _ _ at 2..8, 12,7 the
    // one open four.
    const std::initializer_list<std::pair<Cell, int>> sixToBlock = {
        {{1, 10}, 2}, {{2, 10}, 2}, {{4, 10}, 2}, {{5, 10}, 2}, {{6, 10}, 2}, {{0, 10}, 1},
        {{7, 10}, 1}, {{12, 4}, 1}, {{12, 5}, 1}, {{12, 6}, 1}, {{12, 2}, 2}};
    // Own row 12: O X X X X _ O at 2..8, 7,12 a five blocked at both ends.
    // The other side's column 11: X O O O O _ at 2..7, blocked at 11,7.
    const std::initializer_list<std::pair<Cell, int>> blockedFive = {
        {{3, 12}, 1}, {{4, 12}, 1}, {{5, 12}, 1}, {{6, 12}, 1}, {{2, 12}, 2}, {{8, 12}, 2},
        {{11, 2}, 1}, {{11, 3}, 2}, {{11, 4}, 2}, {{11, 5}, 2}, {{11, 6}, 2}};
    // The same with 8,12 empty: the five is open at one end.
    const std::initializer_list<std::pair<Cell, int>> halfOpenFive = {
        {{3, 12}, 1}, {{4, 12}, 1}, {{5, 12}, 1}, {{6, 12}, 1}, {{2, 12}, 2}, {{15, 15}, 2},
        {{11, 2}, 1}, {{11, 3}, 2}, {{11, 4}, 2}, {{11, 5}, 2}, {{11, 6}, 2}};
    const struct {
        const char *name;
        const char *rule;
        std::initializer_list<std::pair<Cell, int>> stones;
        Cell expect;  // {-1, -1}: any cell but `never`
        Cell never;
    } cases[] = {
        {"freestyle takes the six", "INFO rule 0\n", overlineOrBlock, {7, 3}, {-1, -1}},
        {"exact five blocks instead", "INFO rule 1\n", overlineOrBlock, {14, 10}, {7, 3}},
        {"exact five with the continuous bit", "INFO rule 3\n", overlineOrBlock, {14, 10}, {7, 3}},
        {"exact five blocks the exact four", "INFO rule 1\n", exactFour, {9, 8}, {5, 12}},
        {"freestyle plays the double four", "INFO rule 0\n", doubleFour, {7, 7}, {-1, -1}},
        {"renju black keeps off the double four", "INFO rule 4\n", doubleFour, {-1, -1}, {7, 7}},
        {"renju over exact five", "INFO rule 5\n", doubleFour, {-1, -1}, {7, 7}},
        {"freestyle white stops black's six", "INFO rule 0\n", forbiddenBlock, {5, 7}, {-1, -1}},
        {"renju white wins on the forbidden block", "INFO rule 4\n", forbiddenBlock, {5, 6}, {-1, -1}},
        {"renju black wins by its four-three behind a fake three", "INFO rule 4\n", fakeThree, {7, 7}, {-1, -1}},
        {"renju black without a legal block plays a legal cell", "INFO rule 4\n", lostBlack, {-1, -1}, {0, 0}},
        {"caro takes the six", "INFO rule 8\n", overlineOrBlock, {7, 3}, {-1, -1}},
        {"caro with the continuous bit", "INFO rule 10\n", overlineOrBlock, {7, 3}, {-1, -1}},
        {"caro with exact five blocks instead", "INFO rule 9\n", overlineOrBlock, {14, 10}, {7, 3}},
        {"caro with exact five and the continuous bit", "INFO rule 11\n", overlineOrBlock, {14, 10}, {7, 3}},
        {"caro blocks the other side's six", "INFO rule 8\n", sixToBlock, {3, 10}, {-1, -1}},
        {"caro with exact five plays its open four", "INFO rule 9\n", sixToBlock, {12, 7}, {3, 10}},
        {"caro makes no blocked five", "INFO rule 8\n", blockedFive, {11, 7}, {7, 12}},
        {"caro with exact five makes no blocked five", "INFO rule 9\n", blockedFive, {11, 7}, {7, 12}},
        {"caro takes a five open at one end", "INFO rule 8\n", halfOpenFive, {7, 12}, {-1, -1}},
        {"caro with exact five takes it too", "INFO rule 9\n", halfOpenFive, {7, 12}, {-1, -1}},
        {"freestyle takes the blocked five", "INFO rule 0\n", blockedFive, {7, 12}, {-1, -1}},
    };
    for (const char *clock : {"INFO timeout_turn 0\n", "INFO timeout_turn 300\n"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + clock);
            Game g;
            ASSERT_NO_FATAL_FAILURE(startGame(g, 20));
            send(g, std::string(clock) + c.rule);
            const Cell got = askMove(g, boardBlock(g, c.stones));
            if (c.expect.first >= 0) {
                EXPECT_EQ(got, c.expect) << got.first << "," << got.second;
            }
            EXPECT_NE(got, c.never) << got.first << "," << got.second;
            endGame(g);
        }
    }
}

// The strong engine as one command for the referee's shell.
std::string strongCommand()
{
    std::string cmd;
    for (const std::string &w : engineCommand())
        cmd += (cmd.empty() ? "" : " ") + w;
    return cmd;
}

// Runs the referee and returns its exit status and last output line.
int referee(const std::string &options, const std::string &first, const std::string &second, std::string &result)
{
    const std::string cmd = std::string(OSTREL_REFEREE_PATH) + " --quiet --turn-ms 100 --timeout-ms " +
                            std::to_string(kHangMs) + " " + options + " \"" + first + "\" \"" + second +
                            "\" 2>&1";
    return runForLastLine(cmd, result);
}

// Whole games against the design's engine at a short clock, which the
// referee sends as INFO timeout_turn and enforces, each side opening in
// turn: every move legal, every reply in time, a clean end.
TEST(StrongGames, CleanAgainstTheDesignEngineUnderTheReferee)
{
    const std::string strong = strongCommand();
    const std::string design = OSTREL_DESIGN_ENGINE_PATH;
    const struct {
        const char *options;
        bool strongFirst;
    } games[] = {
        {"--size 15", true},
        {"--size 15", false},
        {"--size 20 --board-start --opening '9,9 10,10'", true},
        {"--size 12 --board-start --opening '5,5 6,6 4,4'", false},
    };
    for (const auto &g : games) {
        std::string result;
        const int status = g.strongFirst ? referee(g.options, strong, design, result)
                                         : referee(g.options, design, strong, result);
        EXPECT_EQ(status, 0) << g.options << (g.strongFirst ? ", strong first: " : ", design first: ") << result;
        EXPECT_EQ(result.rfind("result: ", 0), 0u) << g.options << ": " << result;
    }
}

}  // namespace

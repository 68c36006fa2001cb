// The tournament leagues' acceptance checks, through Ostrel Strong's real
// binary: for each league the INFO lines a tournament sends, positions only
// the league's rule answers right (each checked for its cell and its time,
// and again under a rule that answers it otherwise, so that the rule is
// what decides it), then a short game under the referee at the league's
// size and rule. One executable serves every league; scripts/test-windows.sh
// runs these checks against the tournament zip's exe under wine.
//
// The engine command is OSTREL_STRONG_ENGINE from the environment or the
// binary built with the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

namespace {

const bool kStrongEngineChosen = [] {
    chooseStrongEngine();
    return true;
}();

// What every league sends as its memory limit and game type (Gomocup's).
constexpr long long kMaxMemory = 350000000;
constexpr int kGameType = 1;
// A reply the manager waits for outside the turn's clock (START's, END's).
constexpr int kHangMs = 10000;
// A forced reply must come well within the turn: in this share of it.
constexpr int kReplyShare = 2;
// The refereed game's clock and length: long enough for the rule to decide
// most games, short enough for the whole check to stay within a minute or
// so under wine. Its match time is the league's scaled down with the turn.
constexpr int kGameTurnMs = 300;
constexpr int kGameMoves = 40;

struct League {
    const char *name;     // the test's name
    int size;
    int rule;             // INFO rule
    int turnMs;           // INFO timeout_turn
    int matchMs;          // INFO timeout_match
    int timeLeftMs;       // INFO time_left before the checked move
    const char *opening;  // the refereed game's, black first
};

// The six formats, one row each, with the clocks a tournament sends them.
// The openings are the shipped files' first few, some with black to move
// and some with white.
const League kLeagues[] = {
    {"freestyle20", 20, 0, 30000, 180000, 171000, "12,12 11,11 11,9 9,12"},
    {"fastgame20", 20, 0, 5000, 60000, 52000, "11,12 9,11 11,8"},
    {"freestyle15", 15, 0, 30000, 180000, 171000, "8,9 6,8 8,5"},
    {"standard15", 15, 1, 30000, 180000, 171000, "8,6 9,7 9,9 7,8"},
    {"renju15", 15, 4, 30000, 180000, 171000, "9,9 8,8 8,6 6,9"},
    {"caro15", 15, 8, 30000, 180000, 171000, "6,7 6,5 8,6"},
};

// gtest names a league by this in the test's listing.
void PrintTo(const League &l, std::ostream *os)
{
    *os << l.name;
}

using Cell = std::pair<int, int>;
constexpr Cell kNone{-1, -1};

struct Stone {
    int x, y;
    int field;  // 1 the engine's (the side to move), 2 the opponent's
};

struct LeaguePosition {
    const char *league;  // its League's name
    const char *reason;  // why exactly one move is right
    std::vector<Stone> stones;
    Cell expect;
    int contrastRule;  // a rule under which the answer is another, or -1
    Cell contrastExpect;
};

// Each position was worked out by hand; the comment over it draws the
// lines that decide it (X the engine's, O the opponent's, _ empty).
const LeaguePosition kPositions[] = {
    // Row 17: O X X X _ X X at 12..18. The gap makes six, a win in
    // freestyle, so it comes before blocking the closed four at 4,3..4,6.
    // Under standard the six wins nothing and the four must be blocked.
    {"freestyle20", "own six wins before the other side's four",
     {{13, 17, 1}, {14, 17, 1}, {15, 17, 1}, {17, 17, 1}, {18, 17, 1}, {12, 17, 2},
      {4, 2, 1}, {4, 3, 2}, {4, 4, 2}, {4, 5, 2}, {4, 6, 2}, {9, 9, 2}},
     {16, 17}, 1, {4, 7}},
    // Row 2: X O O O _ O O at 13..19, the gap the other side's six: its only
    // five in freestyle, to be blocked. Own column 5: O _ X X X _ _ at 7..13.
    // Under standard the six is no threat and 5,12 makes an open four.
    {"fastgame20", "the other side's six must be blocked",
     {{14, 2, 2}, {15, 2, 2}, {16, 2, 2}, {18, 2, 2}, {19, 2, 2}, {13, 2, 1},
      {5, 9, 1}, {5, 10, 1}, {5, 11, 1}, {5, 7, 2}},
     {17, 2}, 1, {5, 12}},
    // Row 12: O X X X X _ O at 2..8. The gap makes a five between the other
    // side's stones: a win in freestyle, before blocking the four on column
    // 11. Under caro that five is blocked at both ends and the four is real.
    {"freestyle15", "own five between two enemy stones wins",
     {{3, 12, 1}, {4, 12, 1}, {5, 12, 1}, {6, 12, 1}, {2, 12, 2}, {8, 12, 2},
      {11, 2, 1}, {11, 3, 2}, {11, 4, 2}, {11, 5, 2}, {11, 6, 2}},
     {7, 12}, 8, {11, 7}},
    // Row 3: O X X X _ X X O at 1..8, the gap a six that wins nothing.
    // Column 10: O X X X X _ _ at 6..12, 10,11 an exact five. Under
    // freestyle both win, so there is no contrast.
    {"standard15", "the exact five, not the six",
     {{2, 3, 1}, {3, 3, 1}, {4, 3, 1}, {6, 3, 1}, {7, 3, 1}, {1, 3, 2}, {8, 3, 2},
      {10, 7, 1}, {10, 8, 1}, {10, 9, 1}, {10, 10, 1}, {10, 6, 2},
      {13, 13, 2}, {1, 12, 2}, {6, 9, 2}, {12, 1, 2}, {3, 9, 2}, {8, 12, 2}},
     {10, 11}, -1, kNone},
    // Row 10: X O O _ O O O X at 0..7: the other side's only five is a six,
    // no threat under standard. Own column 12: O _ X X X _ _ at 2..8; 12,7
    // is the one open four (12,3 leaves a four closed by 12,2). Under
    // freestyle the six must be blocked.
    {"standard15", "the other side's six needs no block: own open four",
     {{1, 10, 2}, {2, 10, 2}, {4, 10, 2}, {5, 10, 2}, {6, 10, 2}, {0, 10, 1}, {7, 10, 1},
      {12, 4, 1}, {12, 5, 1}, {12, 6, 1}, {12, 2, 2}},
     {12, 7}, 0, {3, 10}},
    // Equal counts: the engine is black. Column 3: O X X X _ X X O at 3..10,
    // the gap an overline, forbidden to black under renju. White's row 11:
    // X O O O O _ at 7..12 must be blocked at 12,11, a cell black may play.
    // Under freestyle the six wins at once.
    {"renju15", "black keeps off its overline and blocks white's four",
     {{3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {3, 8, 1}, {3, 9, 1}, {3, 3, 2}, {3, 10, 2},
      {8, 11, 2}, {9, 11, 2}, {10, 11, 2}, {11, 11, 2}, {7, 11, 1}},
     {12, 11}, 0, {3, 7}},
    // The engine has one stone fewer: it is white. Black's column 9:
    // X O O O _ O O X at 3..10, the gap an overline. White's row 7:
    // O X X X _ _ at 5..10. White at 10,7 leaves its five at 9,7, which
    // black may not block; 9,7 instead would leave 10,7 to block. Under
    // freestyle black's six at 9,7 must be blocked.
    {"renju15", "white's four whose only block is forbidden to black",
     {{9, 4, 2}, {9, 5, 2}, {9, 6, 2}, {9, 8, 2}, {9, 9, 2}, {5, 7, 2}, {9, 3, 1}, {9, 10, 1},
      {6, 7, 1}, {7, 7, 1}, {8, 7, 1}},
     {10, 7}, 0, {9, 7}},
    // Row 5: X O O O O _ X at 2..8, the other side's five blocked at both
    // ends: no threat under caro. Own column 11: O _ X X X _ _ at 3..9;
    // 11,8 is the one open four, both its fives open at one end at least.
    // Under freestyle the four must be blocked at 7,5.
    {"caro15", "a four whose five is blocked at both ends is no threat",
     {{2, 5, 1}, {8, 5, 1}, {3, 5, 2}, {4, 5, 2}, {5, 5, 2}, {6, 5, 2},
      {11, 5, 1}, {11, 6, 1}, {11, 7, 1}, {11, 3, 2}},
     {11, 8}, 0, {7, 5}},
    // Row 3: O X X X _ X X O at 1..8, the gap a six: a win under caro
    // whatever its ends, before blocking the other side's four on column 10
    // (X O O O O _ at 6..11). Under caro with exact five the six wins
    // nothing and the four must be blocked.
    {"caro15", "own six wins, blocked at both ends or not",
     {{2, 3, 1}, {3, 3, 1}, {4, 3, 1}, {6, 3, 1}, {7, 3, 1}, {1, 3, 2}, {8, 3, 2},
      {10, 6, 1}, {10, 7, 2}, {10, 8, 2}, {10, 9, 2}, {10, 10, 2}},
     {5, 3}, 9, {10, 11}},
    // Row 10: X O O _ O O O X at 0..7: the other side's six, to be blocked
    // under caro. Own column 12: O _ X X X _ _ at 2..8; under caro with
    // exact five the six is no threat and 12,7 is the one open four.
    {"caro15", "the other side's six must be blocked",
     {{1, 10, 2}, {2, 10, 2}, {4, 10, 2}, {5, 10, 2}, {6, 10, 2}, {0, 10, 1}, {7, 10, 1},
      {12, 4, 1}, {12, 5, 1}, {12, 6, 1}, {12, 2, 2}},
     {3, 10}, 9, {12, 7}},
    // Column 14: O X X X X _ at 9..14 and the board's edge: the edge blocks
    // nothing, so 14,14 is a five that wins before blocking the other
    // side's four on row 1 (X O O O O _ at 1..6, open at 7,1). Every rule
    // agrees: no contrast.
    {"caro15", "a five against the edge wins",
     {{14, 10, 1}, {14, 11, 1}, {14, 12, 1}, {14, 13, 1}, {14, 9, 2},
      {1, 1, 1}, {2, 1, 2}, {3, 1, 2}, {4, 1, 2}, {5, 1, 2}},
     {14, 14}, -1, kNone},
};

std::string cellText(Cell c)
{
    return std::to_string(c.first) + "," + std::to_string(c.second);
}

std::string leagueInfo(const League &l)
{
    return "INFO timeout_turn " + std::to_string(l.turnMs) + "\nINFO timeout_match " + std::to_string(l.matchMs) +
           "\nINFO max_memory " + std::to_string(kMaxMemory) + "\nINFO game_type " + std::to_string(kGameType) +
           "\nINFO rule " + std::to_string(l.rule) + "\n";
}

std::string boardBlock(const std::vector<Stone> &stones)
{
    std::string block = "BOARD\n";
    for (const Stone &s : stones)
        block += std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.field) + "\n";
    return block + "DONE\n";
}

// Sends a command that must be answered by one line and checks the line.
void expectLine(EngineProcess &engine, const std::string &command, const std::string &expect)
{
    sendText(engine, command);
    std::string line;
    ASSERT_TRUE(readReply(engine, line, kHangMs)) << command << ": no reply";
    EXPECT_EQ(line, expect) << command;
}

// The position as the manager sends a move: time_left, then BOARD. The
// reply must be `expect` and must come in kReplyShare of the turn, timed
// from the request's first byte to the reply's line end.
void expectMove(EngineProcess &engine, const League &l, const LeaguePosition &p, Cell expect, const char *underRule)
{
    const auto start = std::chrono::steady_clock::now();
    sendText(engine, "INFO time_left " + std::to_string(l.timeLeftMs) + "\n" + boardBlock(p.stones));
    std::string line;
    const int allowedMs = l.turnMs / kReplyShare;
    ASSERT_TRUE(readReply(engine, line, allowedMs)) << p.reason << ", " << underRule << ": no reply in "
                                                    << allowedMs << " ms";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(line, cellText(expect)) << p.reason << ", " << underRule;
    std::printf("  %s, %s: %s in %lld ms\n", p.reason, underRule, line.c_str(), static_cast<long long>(ms.count()));
}

// One engine process per position, as a tournament starts one per game:
// the league's position, then RESTART and the same position under the
// contrasting rule when there is one.
void checkPosition(const League &l, const LeaguePosition &p)
{
    SCOPED_TRACE(p.reason);
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    std::string line;
    ASSERT_TRUE(readReply(engine, line, kHangMs)) << "no start-up line";
    ASSERT_NO_FATAL_FAILURE(expectLine(engine, "START " + std::to_string(l.size) + "\n", "OK"));
    sendText(engine, leagueInfo(l));
    ASSERT_NO_FATAL_FAILURE(expectMove(engine, l, p, p.expect, "league rule"));
    if (p.contrastRule >= 0) {
        ASSERT_NO_FATAL_FAILURE(expectLine(engine, "RESTART\n", "OK"));
        sendText(engine, "INFO rule " + std::to_string(p.contrastRule) + "\n");
        const std::string under = "rule " + std::to_string(p.contrastRule);
        ASSERT_NO_FATAL_FAILURE(expectMove(engine, l, p, p.contrastExpect, under.c_str()));
    }
    sendText(engine, "END\n");
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, kHangMs), 0);
    EXPECT_TRUE(rest.empty()) << ::testing::PrintToString(rest);
}

// A short game of Ostrel Strong against itself under the referee, at the
// league's size and rule and its clocks scaled down to kGameTurnMs a turn:
// both sides are the engine under test (under renju its black and its
// white), every move judged by the referee's own rule checks, and the
// tournament's hold on the engines: each paused between its moves, each
// move's time (the grace included) charged to its match clock, and its
// unique memory after each move within max_memory. Returns the referee's
// exit status; `lines` get what it printed, the result last.
int refereeGame(const League &l, std::vector<std::string> &lines)
{
    const std::string engine = "\"" + engineShellCommand() + "\"";
    const long long matchMs = static_cast<long long>(l.matchMs) * kGameTurnMs / l.turnMs;
    const std::string cmd = std::string(OSTREL_REFEREE_PATH) + " --quiet --tournament --size " +
                            std::to_string(l.size) + " --rule " + std::to_string(l.rule) + " --turn-ms " +
                            std::to_string(kGameTurnMs) + " --match-ms " + std::to_string(matchMs) + " --memory " +
                            std::to_string(kMaxMemory) + " --timeout-ms " + std::to_string(kHangMs) +
                            " --max-moves " + std::to_string(kGameMoves) + " --board-start --opening '" +
                            l.opening + "' " + engine + " " + engine + " 2>&1";
    return runForLines(cmd, lines);
}

using LeagueCheck = ::testing::TestWithParam<League>;

TEST_P(LeagueCheck, AnswersItsPositionsThenPlaysACleanGame)
{
    const League &l = GetParam();
    int count = 0;
    for (const LeaguePosition &p : kPositions)
        if (std::string(p.league) == l.name) {
            ASSERT_NO_FATAL_FAILURE(checkPosition(l, p));
            count++;
        }
    EXPECT_GT(count, 0) << "no position for " << l.name;
    std::vector<std::string> lines;
    const int status = refereeGame(l, lines);
    const std::string result = lines.empty() ? "" : lines.back();
    EXPECT_EQ(status, 0) << result;
    EXPECT_EQ(result.rfind("result: ", 0), 0u) << result;
    for (const std::string &line : lines)
        std::printf("  game: %s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Leagues, LeagueCheck, ::testing::ValuesIn(kLeagues),
                         [](const ::testing::TestParamInfo<League> &info) { return std::string(info.param.name); });

}  // namespace

// TURN and BOARD through the real engine binary, and whole games between two
// engines under the referee.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "search.h"
#include "test_board.h"

namespace {

using Lines = std::vector<std::string>;

// Replies after the start-up line; "<move>" stands for any well-formed move.
void expectReplies(const char *name, const std::string &input, const Lines &expected)
{
    const Session s = runSession(input);
    ASSERT_FALSE(s.lines.empty()) << name;
    const Lines got(s.lines.begin() + 1, s.lines.end());
    ASSERT_EQ(got.size(), expected.size()) << name << ": " << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); i++) {
        if (expected[i] == "<move>")
            EXPECT_TRUE(isMoveReply(got[i])) << name << " line " << i << ": " << got[i];
        else
            EXPECT_EQ(got[i], expected[i]) << name << " line " << i;
    }
    EXPECT_EQ(s.status, 0) << name;
}

TEST(Moves, TurnParameters)
{
    const struct {
        const char *name;
        std::string input;
        Lines replies;
    } cases[] = {
        {"a blank after the comma is accepted", "START 20\nTURN 10, 11\n", {"OK", "<move>"}},
        {"malformed pairs", "START 20\nTURN 10 ,11\nTURN 10\nTURN\nTURN a,b\nTURN 3,\n",
         {"OK", "ERROR bad TURN parameters", "ERROR bad TURN parameters", "ERROR bad TURN parameters",
          "ERROR bad TURN parameters", "ERROR bad TURN parameters"}},
        {"off the board", "START 20\nTURN 20,5\nTURN -1,5\nTURN 5,20\nTURN 99999999999,5\nTURN 5,-99999999999\n",
         {"OK", "ERROR bad coordinates", "ERROR bad coordinates", "ERROR bad coordinates", "ERROR bad coordinates",
          "ERROR bad coordinates"}},
        {"occupied cells leave the board unchanged",
         "START 15\nBEGIN\nTURN 7,7\nTAKEBACK 7,7\nTAKEBACK 7,7\n",
         {"OK", "7,7", "ERROR bad coordinates", "OK", "ERROR bad coordinates"}},
        {"text after y is ignored", "START 20\nTURN 3,4,5\nTAKEBACK 3,4\n", {"OK", "<move>", "OK"}},
        {"lower-case turn", "START 20\nturn 10,10\n", {"OK", "<move>"}},
        {"a move before any START plays on the 20 by 20 board", "TURN 19,19\n", {"<move>"}},
    };
    for (const auto &c : cases)
        expectReplies(c.name, c.input, c.replies);
}

// Splits a well-formed move reply.
void parseMove(const std::string &line, int &x, int &y)
{
    ASSERT_TRUE(isMoveReply(line)) << line;
    ASSERT_EQ(sscanf(line.c_str(), "%d,%d", &x, &y), 2);
}

// Sends a command and returns its one reply.
std::string ask(EngineProcess &engine, const std::string &command)
{
    sendText(engine, command + "\n");
    std::string line;
    EXPECT_TRUE(readReply(engine, line, 120000)) << command;
    return line;
}

// Starts the engine, reads its start-up line and sends START.
void startGame(EngineProcess &engine, int boardSize)
{
    ASSERT_TRUE(startEngine(engine));
    std::string line;
    ASSERT_TRUE(readReply(engine, line, 20000));
    ASSERT_EQ(ask(engine, "START " + std::to_string(boardSize)), "OK");
}

// TAKEBACK answers OK exactly when the cell holds a stone, which lets a
// test look at the engine's board (and empties the cell).
bool occupied(EngineProcess &engine, int x, int y)
{
    const std::string cell = std::to_string(x) + "," + std::to_string(y);
    return ask(engine, "TAKEBACK " + cell) == "OK";
}

TEST(Moves, TurnAddsBothStones)
{
    EngineProcess engine;
    ASSERT_NO_FATAL_FAILURE(startGame(engine, 20));
    int x = -1, y = -1;
    parseMove(ask(engine, "TURN 10,10"), x, y);
    EXPECT_FALSE(x == 10 && y == 10);
    EXPECT_TRUE(x >= 0 && x < 20 && y >= 0 && y < 20);
    EXPECT_EQ(ask(engine, "TURN " + std::to_string(x) + "," + std::to_string(y)), "ERROR bad coordinates");
    EXPECT_EQ(ask(engine, "TAKEBACK " + std::to_string(x) + "," + std::to_string(y)), "OK");
    EXPECT_EQ(ask(engine, "TAKEBACK 10,10"), "OK");
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, 20000), 0);
}

TEST(Moves, BoardBlock)
{
    EngineProcess engine;
    ASSERT_NO_FATAL_FAILURE(startGame(engine, 20));
    int tx = -1, ty = -1;
    parseMove(ask(engine, "TURN 15,15"), tx, ty);
    int x = -1, y = -1;
    // Malformed lines, off-board cells, odd fields and command words inside
    // the block are passed over; lower-case done closes it.
    parseMove(ask(engine, "BOARD\n5,5,1\n 5 , 6,2\n5,6,2\n5,7,3\n5,8\n25,5,1\n-1,0,1\nEND\nTURN 1,1\n"
                          "99999999999,1,1\n2,2,99999999999\ndone"),
              x, y);
    const struct {
        int x, y;
        bool stone;
    } cells[] = {{5, 5, true}, {5, 6, true}, {15, 15, true}, {tx, ty, true},
                 {5, 7, false}, {5, 8, false}, {1, 1, false}, {2, 2, false}};
    for (const auto &c : cells) {
        if (c.x == x && c.y == y)
            continue;  // the engine's own reply may have taken an empty cell
        EXPECT_EQ(occupied(engine, c.x, c.y), c.stone) << c.x << "," << c.y;
    }
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, 120000), 0);
}

// BOARD adds its stones to those already on the engine's board; a manager
// that sends a whole position sends RESTART or START first.
TEST(Moves, BoardAddsToTheStonesAlreadyThere)
{
    const struct {
        const char *name;
        std::string input, same;  // two sessions that must reply alike
    } cases[] = {
        {"a BEGIN stone stays under a BOARD block", "START 15\nBEGIN\nBOARD\n8,8,2\nDONE\n",
         "START 15\nBOARD\n7,7,1\n8,8,2\nDONE\n"},
        {"a TURN's two stones stay under a BOARD block", "START 15\nTURN 7,7\nBOARD\n8,8,2\nDONE\n",
         "START 15\nTURN 7,7\nRESTART\nBOARD\n7,7,2\n<reply>,1\n8,8,2\nDONE\n"},
        {"RESTART first gives the block's position alone", "START 15\nBEGIN\nRESTART\nBOARD\n8,8,2\nDONE\n",
         "START 15\nBOARD\n8,8,2\nDONE\n"},
        {"START first gives the block's position alone", "START 15\nTURN 2,2\nSTART 15\nBOARD\n8,8,2\nDONE\n",
         "START 15\nBOARD\n8,8,2\nDONE\n"},
    };
    for (const auto &c : cases) {
        const Session a = runSession(c.input);
        ASSERT_GE(a.lines.size(), 2u) << c.name;
        std::string same = c.same;
        const size_t at = same.find("<reply>");
        if (at != std::string::npos)
            same.replace(at, 7, a.lines[2]);  // the engine's reply to TURN, as an own stone
        const Session b = runSession(same);
        ASSERT_GE(b.lines.size(), 2u) << c.name;
        EXPECT_TRUE(isMoveReply(a.lines.back())) << c.name << ": " << a.lines.back();
        EXPECT_EQ(a.lines.back(), b.lines.back()) << c.name;
    }
    // The stone played before the block is still there after it.
    expectReplies("BEGIN then BOARD, then the BEGIN stone is taken back",
                  "START 15\nBEGIN\nBOARD\n0,0,2\nDONE\nTAKEBACK 7,7\nTAKEBACK 7,7\n",
                  {"OK", "7,7", "<move>", "OK", "ERROR bad coordinates"});
}

TEST(Moves, ForcedRepliesAndEdgeCases)
{
    const struct {
        const char *name;
        std::string input;
        Lines replies;
    } cases[] = {
        {"completes its own five", "START 20\nBOARD\n4,3,2\n5,3,1\n6,3,1\n7,3,1\n8,3,1\n12,12,2\nDONE\n",
         {"OK", "9,3"}},
        {"blocks the opponent's five", "START 20\nBOARD\n5,3,2\n6,3,2\n7,3,2\n8,3,2\n4,3,1\n12,12,1\nDONE\n",
         {"OK", "9,3"}},
        {"makes an open four", "START 20\nBOARD\n5,5,1\n6,5,1\n7,5,1\n12,12,2\n13,14,2\nDONE\n", {"OK", "4,5"}},
        {"the same through TURN", "START 20\nBOARD\n4,3,2\n5,3,1\n6,3,1\n7,3,1\n8,3,1\nDONE\nTURN 9,3\n",
         {"OK", "9,3", "ERROR bad coordinates"}},
        {"BOARD then DONE at once on a set position",
         "START 15\nBOARD\n7,7,2\nDONE\nBOARD\nDONE\n", {"OK", "<move>", "<move>"}},
        {"a board with no empty cell", "START 1\nTURN 0,0\nBOARD\nDONE\nTAKEBACK 0,0\n",
         {"OK", "ERROR board is full", "ERROR board is full", "OK"}},
        {"the last empty cell", "START 2\nBOARD\n0,0,1\n0,1,2\n1,0,2\nDONE\nBOARD\nDONE\n",
         {"OK", "1,1", "ERROR board is full"}},
        {"input ending inside a block", "START 20\nBOARD\n1,1,1\n", {"OK"}},
        {"END inside a block is only a line", "START 20\nBOARD\n4,3,2\n5,3,1\n6,3,1\n7,3,1\n8,3,1\nEND\nDONE\nEND\n",
         {"OK", "9,3"}},
    };
    for (const auto &c : cases)
        expectReplies(c.name, c.input, c.replies);
}

// The engine's replies are the moves of the reference search on the same
// board: a game of TURNs on 15 by 15, and BOARD on a set midgame.
TEST(Moves, RepliesAreTheReferenceSearchMoves)
{
    EngineProcess engine;
    ASSERT_NO_FATAL_FAILURE(startGame(engine, 15));
    useSize(15);
    Board board;
    makeBoard(board, {});
    const int opponent[][2] = {{7, 7}, {8, 8}, {6, 8}, {9, 9}, {5, 9}, {10, 6}, {4, 4}, {11, 11}, {3, 12}, {12, 3}};
    for (const auto &o : opponent) {
        if (board[o[0]][o[1]] != 0)
            continue;
        board[o[0]][o[1]] = -1;
        int ex = -1, ey = -1;
        minMaxSearch(board, &ex, &ey, kTurnDepth, kTurnDepth, kTurnWidth, 0, 0);
        int x = -1, y = -1;
        parseMove(ask(engine, "TURN " + std::to_string(o[0]) + "," + std::to_string(o[1])), x, y);
        EXPECT_EQ(x, ex) << "after " << o[0] << "," << o[1];
        EXPECT_EQ(y, ey) << "after " << o[0] << "," << o[1];
        board[x][y] = 1;
    }

    // A midgame, as BOARD gives it: 1 the engine's stones, -1 the opponent's.
    const Stone midgame[] = {{5, 9, -1}, {6, 7, -1}, {6, 8, -1}, {6, 9, 1},  {7, 7, -1}, {7, 8, 1},
                             {7, 9, 1},  {8, 5, -1}, {8, 6, 1},  {8, 7, 1},  {8, 8, 1},  {8, 9, 1},
                             {8, 10, -1}, {9, 6, -1}, {9, 9, -1}, {10, 9, 1}};
    ASSERT_EQ(ask(engine, "START 15"), "OK");
    makeBoard(board, {});
    std::string block = "BOARD\n";
    for (const Stone &s : midgame) {
        board[s.x][s.y] = s.value;
        block += std::to_string(s.x) + "," + std::to_string(s.y) + (s.value == 1 ? ",1\n" : ",2\n");
    }
    int ex = -1, ey = -1;
    minMaxSearch(board, &ex, &ey, kBoardDepth, kBoardDepth, kBoardWidth, 0, 0);
    int x = -1, y = -1;
    parseMove(ask(engine, block + "DONE"), x, y);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    useSize(20);
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, 20000), 0);
}

// Runs the referee on two copies of the engine and returns its exit status
// and last output line.
int referee(const std::string &options, std::string &result)
{
    const std::vector<std::string> engine = engineCommand();
    std::string engineCmd;
    for (const std::string &w : engine)
        engineCmd += (engineCmd.empty() ? "" : " ") + w;
    const std::string cmd = std::string(OSTREL_REFEREE_PATH) + " --quiet " + options + " '" + engineCmd +
                            "' '" + engineCmd + "' 2>/dev/null";
    return runForLastLine(cmd, result);
}

TEST(Moves, WholeGamesAreCleanUnderTheReferee)
{
    const char *shapes[] = {
        "--size 15",
        "--size 20",
        "--size 12 --board-start",
        "--size 15 --board-start --opening '7,7 8,8 6,6'",
        "--size 20 --board-start --opening '0,0 1,1'",
        "--size 5",
    };
    for (const char *shape : shapes) {
        std::string result;
        EXPECT_EQ(referee(shape, result), 0) << shape << ": " << result;
        EXPECT_EQ(result.rfind("result: ", 0), 0u) << shape << ": " << result;
    }
}

}  // namespace

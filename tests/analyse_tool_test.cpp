// ostrel-analyse as a user runs it: its move is the real engine's reply to
// the same position, both input forms read the same, and hostile input gets
// one line on stderr naming the line, exit status 2 and nothing on stdout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "analyse_run.h"
#include "engine_process.h"
#include "settings.h"

namespace {

// The value of the report line starting with `key`, e.g. "Move: ".
std::string reportField(const std::string &report, const std::string &key)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return "(no " + key + "line)";
}

// A position in the engine's view: "x,y,v" stones, v 1 the side to move.
struct Case {
    const char *name;
    int side;
    bool board;  // BOARD settings, else TURN
    const char *stones;
    int score;   // the position's value, from the side to move
};

struct Stone3 {
    int x, y, v;
};

std::vector<Stone3> stonesOf(const char *list)
{
    std::vector<Stone3> out;
    std::istringstream in(list);
    std::string item;
    while (in >> item) {
        Stone3 s{};
        EXPECT_EQ(sscanf(item.c_str(), "%d,%d,%d", &s.x, &s.y, &s.v), 3) << item;
        out.push_back(s);
    }
    return out;
}

std::string boardBlock(const std::vector<Stone3> &stones, size_t skip = SIZE_MAX)
{
    std::string text = "BOARD\n";
    for (size_t i = 0; i < stones.size(); i++)
        if (i != skip)
            text += std::to_string(stones[i].x) + "," + std::to_string(stones[i].y) + "," +
                    (stones[i].v == 1 ? "1" : "2") + "\n";
    return text + "DONE\n";
}

// The engine's reply to the position: a BOARD block for BOARD settings; for
// TURN, the block without the other side's last stone, the reply taken
// back, then that stone as the TURN.
std::string protocolReply(const Case &c)
{
    const std::vector<Stone3> stones = stonesOf(c.stones);
    const std::string start = "START " + std::to_string(c.side) + "\n";
    if (c.board)
        return runSession(start + boardBlock(stones)).lines.back();
    size_t last = SIZE_MAX;
    for (size_t i = 0; i < stones.size(); i++)
        if (stones[i].v == -1)
            last = i;
    EXPECT_NE(last, SIZE_MAX) << c.name << ": TURN needs a stone of the other side";
    const Session first = runSession(start + boardBlock(stones, last));
    const std::string reply = first.lines.back();
    const Session s = runSession(start + boardBlock(stones, last) + "TAKEBACK " + reply + "\nTURN " +
                                 std::to_string(stones[last].x) + "," + std::to_string(stones[last].y) + "\n");
    EXPECT_EQ(s.lines.size(), 5u) << c.name;
    return s.lines.back();
}

// Openings, midgames, forced roots of each kind, small boards and one
// cell left, at both settings. The scores of the roots a rule decides
// (complete-five, block-five, extend-three) follow from the rule, and the
// last cell's from the full board it leaves, a draw; the others are the
// reference search's values (minMaxSearch at the case's settings), written
// out because it takes minutes on the openings.
const Case kPositions[] = {
    {"empty-20-board", 20, true, "", -30000},
    {"centre1-turn", 20, false, "10,10,-1", -990000},
    {"corner1-turn", 20, false, "0,0,-1", -100000},
    {"open15-board", 15, true, "7,7,-1", -kWinScore},
    {"mid12-turn", 20, false,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 14,12,-1 15,13,1", kWinScore},
    {"mid16-spread-turn", 20, false,
     "3,3,-1 4,4,1 5,5,1 5,14,-1 6,6,1 7,7,-1 8,8,1 10,10,1 11,14,1 12,14,-1 13,14,-1 14,5,1 14,14,-1 14,16,-1 "
     "15,14,1 16,14,-1", -kWinScore},
    {"mid16-15-board", 15, true,
     "5,9,-1 6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 7,9,1 8,5,-1 8,6,1 8,7,1 8,8,1 8,9,1 8,10,-1 9,6,-1 9,9,-1 10,9,1", kWinScore},
    {"complete-five", 20, false, "5,5,1 6,5,1 7,5,1 8,5,1 9,5,-1 5,6,-1 6,6,-1 7,6,-1", kWinScore},
    {"block-five", 20, true, "5,5,-1 6,5,-1 7,5,-1 8,5,-1 9,5,1 5,6,1 6,6,1", -kWinScore},
    {"extend-three", 20, false, "5,5,1 6,5,1 7,5,1 5,6,-1 6,7,-1", kWinScore},
    {"block-three", 20, true, "5,5,-1 6,5,-1 7,5,-1 5,7,1 9,9,1", -kWinScore},
    {"small-5-turn", 5, false, "2,2,-1 1,1,1 3,3,-1", 0},
    {"small-7-board", 7, true, "3,3,-1 2,4,1 4,4,-1", -190000},
    // 7 by 7 with every window holding both colours, 6,3 left empty.
    {"one-cell-left", 7, true,
     "0,0,1 0,1,-1 0,2,1 0,3,-1 0,4,1 0,5,-1 0,6,1 1,0,1 1,1,-1 1,2,1 1,3,-1 1,4,1 1,5,-1 1,6,1 "
     "2,0,-1 2,1,1 2,2,-1 2,3,1 2,4,-1 2,5,1 2,6,-1 3,0,-1 3,1,1 3,2,-1 3,3,1 3,4,-1 3,5,1 3,6,-1 "
     "4,0,1 4,1,-1 4,2,1 4,3,-1 4,4,1 4,5,-1 4,6,1 5,0,1 5,1,-1 5,2,1 5,3,-1 5,4,1 5,5,-1 5,6,1 "
     "6,0,-1 6,1,1 6,2,-1 6,4,-1 6,5,1 6,6,-1", 0},
};

TEST(AnalyseTool, MoveIsTheEnginesReplyAndScoreTheReferenceValue)
{
    for (const Case &c : kPositions) {
        const std::vector<Stone3> stones = stonesOf(c.stones);
        const std::string input = "START " + std::to_string(c.side) + "\n" + boardBlock(stones);
        const ToolRun run = runAnalyse({c.board ? "--board" : "--turn"}, input);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        const std::string reply = protocolReply(c);
        EXPECT_EQ(reportField(run.out, "Move: "), reply) << c.name;
        EXPECT_EQ(reportField(run.out, "Score: "), std::to_string(c.score)) << c.name;
    }
}

// The same game typed as a move list and as a BOARD block, in the forms a
// person or a manager would type them, gives the same report.
TEST(AnalyseTool, MoveListAndBoardBlockReadAlike)
{
    // Black 7,7 9,7 8,8; white 7,8 8,7: white to move.
    const std::string list = "START 15\n7,7\n7,8\n9,7\n8,7\n8,8\n";
    const std::string block = "START 15\nBOARD\n7,7,2\n9,7,2\n8,8,2\n7,8,1\n8,7,1\nDONE\n";
    const ToolRun fromList = runAnalyse({"--board"}, list);
    ASSERT_EQ(fromList.status, 0) << fromList.err;
    const std::string body = fromList.out.substr(fromList.out.find("\nO the side"));
    const std::string lastLines = body.substr(0, body.find("Time: "));

    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string input;
    } forms[] = {
        {"board block", {}, block},
        {"CR LF, blank lines, blanks and lower case",
         {"--board"},
         "\r\n  start 15 \r\n\r\n 7,7\r\n7, 8\r\n\r\n9 ,7\r\n\t8,7\r\n8,8\r\n\r\n"},
        {"--size instead of START", {"--size", "15", "--board"}, "7,7\n7,8\n9,7\n8,7\n8,8"},
        {"block without a final newline, lower case", {"--size=15"}, "board\n7,7,2\n9,7,2\n8,8,2\n7,8,1\n8,7,1\ndone"},
        {"file argument", {"--board", "FILE"}, ""},
    };
    for (const auto &f : forms) {
        std::vector<std::string> args = f.args;
        std::string file;
        for (std::string &a : args)
            if (a == "FILE")
                a = file = tempFile(list);
        const ToolRun run = runAnalyse(args, f.input);
        if (!file.empty())
            unlink(file.c_str());
        ASSERT_EQ(run.status, 0) << f.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << f.name;
        const size_t at = run.out.find("\nO the side");
        ASSERT_NE(at, std::string::npos) << f.name;
        const std::string got = run.out.substr(at);
        EXPECT_EQ(got.substr(0, got.find("Time: ")), lastLines) << f.name;
    }
    // A move list searches as TURN unless told otherwise.
    const ToolRun turn = runAnalyse({}, list);
    const std::string turnSettings =
        "Settings: TURN (depth " + std::to_string(kTurnDepth) + ", width " + std::to_string(kTurnWidth) + ")";
    const std::string boardSettings =
        "Settings: BOARD (depth " + std::to_string(kBoardDepth) + ", width " + std::to_string(kBoardWidth) + ")";
    EXPECT_NE(turn.out.find(turnSettings), std::string::npos) << turn.out;
    EXPECT_NE(fromList.out.find(boardSettings), std::string::npos);
    EXPECT_NE(fromList.out.find("white to move"), std::string::npos);
}

TEST(AnalyseTool, ReportShowsGridReasonCandidatesAndLine)
{
    // Black has an open three 5..7 on row 5: white must block it.
    const ToolRun run = runAnalyse({"--size", "9"}, "5,5\n0,0\n6,5\n0,8\n7,5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("white to move"), std::string::npos);
    EXPECT_NE(run.out.find("Reason: block the other side's open three, on one of 4,5 8,5"), std::string::npos)
        << run.out;
    // Two candidates, the blocking cells, and the move marked among them.
    const size_t from = run.out.find("Candidates"), to = run.out.find("Line: ");
    ASSERT_LT(from, to) << run.out;
    std::istringstream table(run.out.substr(from, to - from));
    std::string row;
    std::vector<std::string> cells;
    int marked = 0;
    std::getline(table, row);  // the title
    std::getline(table, row);  // the column heads
    while (std::getline(table, row)) {
        std::istringstream fields(row);
        std::string number, cell;
        fields >> number >> cell;
        cells.push_back(cell);
        if (row.find("<- move") != std::string::npos) {
            marked++;
            EXPECT_EQ(cell, reportField(run.out, "Move: "));
        }
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"4,5", "8,5"}));
    EXPECT_EQ(marked, 1);
    const std::string line = reportField(run.out, "Line: ");
    EXPECT_EQ(line.rfind(reportField(run.out, "Move: "), 0), 0u) << line;
    // Nine board rows, the stones of both sides and the move marked.
    EXPECT_NE(run.out.find("\n 8  "), std::string::npos);
    EXPECT_NE(run.out.find("[X]"), std::string::npos);
    EXPECT_NE(run.out.find("[O]"), std::string::npos);
    EXPECT_NE(run.out.find("[*]"), std::string::npos);
}

TEST(AnalyseTool, HelpIsPrintedAndSucceeds)
{
    const ToolRun run = runAnalyse({"--help"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: ostrel-analyse"), std::string::npos);
    EXPECT_NE(run.out.find("side to move's point of view"), std::string::npos);
}

// Each gets exit status 2, one line on stderr naming the fault (and the
// line, quoted, when it lies in the input) and nothing on stdout.
TEST(AnalyseTool, HostileInputIsRejectedInOneLine)
{
    std::string full5 = "START 5\nBOARD\n";  // no window of five holds one colour
    for (int x = 0; x < 5; x++)
        for (int y = 0; y < 5; y++)
            full5 += std::to_string(x) + "," + std::to_string(y) + "," + ((x + 2 * y) % 4 < 2 ? "1" : "2") + "\n";
    full5 += "DONE\n";
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string input;
        std::string expected;  // must appear in the error line
    } cases[] = {
        {"malformed move", {}, "7,7\n7;8\n", "line 2: expected a move x,y: \"7;8\""},
        {"three numbers in a move list", {}, "7,7,1\n", "line 1: expected a move x,y: \"7,7,1\""},
        {"letters", {}, "a,b\n", "line 1: "},
        {"cell off the board", {}, "7,7\n20,3\n", "line 2: cell 20,3 is off the 20 by 20 board"},
        {"negative cell", {"--size", "9"}, "-1,4\n", "line 1: cell -1,4 is off the 9 by 9 board"},
        {"huge number", {}, "99999999999999999999,1\n", "line 1: the cell is off the 20 by 20 board: \"99999999999999999999,1\""},
        {"cell given twice", {}, "7,7\n8,8\n 7,7\n", "line 3: cell 7,7 was already given on line 1: \" 7,7\""},
        {"twice in a block", {}, "BOARD\n3,3,1\n3,3,2\nDONE\n", "line 3: cell 3,3 was already given on line 2"},
        {"full board", {}, full5, "line 27: the board is full: \"4,4,1\""},
        {"five on the board", {},
         "START 15\n5,5\n0,0\n6,5\n0,2\n7,5\n0,4\n8,5\n0,6\n9,5\n",
         "line 10: the game is over: five in a row through 9,5: \"9,5\""},
        {"five in a block", {}, "BOARD\n1,1,2\n2,2,2\n3,3,2\n4,4,2\n5,5,2\n0,9,1\nDONE\n",
         "line 6: the game is over: five in a row through 5,5"},
        {"field 3", {}, "BOARD\n7,7,3\nDONE\n", "line 2: field 3 is neither 1"},
        {"no DONE", {}, "START 9\nBOARD\n1,1,1\n", "line 2: the BOARD block has no DONE line: \"BOARD\""},
        {"text after DONE", {}, "BOARD\nDONE\n7,7\n", "line 3: nothing may follow DONE: \"7,7\""},
        {"move in a block", {}, "BOARD\n7,7\nDONE\n", "line 2: expected a data line x,y,f or DONE"},
        {"START too large", {}, "START 21\n", "line 1: START needs a board side from 1 to 20: \"START 21\""},
        {"START without a number", {}, "\n\nSTART\n", "line 3: START needs a board side"},
        {"START later", {}, "7,7\nSTART 15\n", "line 2: START must be the first line"},
        {"START disagrees with --size", {"--size", "19"}, "START 15\n", "line 1: START 15 disagrees with --size 19"},
        {"control bytes are shown escaped", {}, std::string("7,7\n\x01\xff\n", 7), "line 2: expected a move x,y: \"\\x01\\xff\""},
        {"unknown option", {"--depth", "4"}, "", "unknown option \"--depth\""},
        {"--size without a value", {"--size"}, "", "--size needs a board side"},
        {"--size out of range", {"--size", "0"}, "", "--size needs a board side from 1 to 20, not \"0\""},
        {"--size not a number", {"--size=abc"}, "", "not \"abc\""},
        {"two files", {"a", "b"}, "", "only one input file"},
        {"missing file", {"/nonexistent/position.txt"}, "", "cannot read /nonexistent/position.txt: No such file"},
        {"a directory", {"/"}, "", "cannot read /: Is a directory"},
    };
    for (const auto &c : cases) {
        const ToolRun run = runAnalyse(c.args, c.input);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err.rfind("ostrel-analyse: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << ": " << run.err;
        ASSERT_FALSE(run.err.empty()) << c.name;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": not one line: " << run.err;
    }
}

}  // namespace

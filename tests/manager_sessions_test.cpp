// The shapes of session that real managers use, through the real binary:
// each step is written only after the previous reply arrived, as a manager
// does, and every line the engine writes is accounted for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

struct Step {
    std::string send;    // one or more lines, without the final line end
    std::string expect;  // "" no reply, "<move>" a move, otherwise the exact reply
};

struct Shape {
    const char *name;
    std::string lineEnd;
    std::vector<Step> steps;
};

// Runs the steps in order; after each step that expects nothing, the next
// reply must belong to a later step, so silence is checked as well.
void runShape(const Shape &shape)
{
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine)) << shape.name;
    std::string line;
    ASSERT_TRUE(readReply(engine, line, 20000)) << shape.name;
    ASSERT_EQ(line.rfind("MESSAGE ", 0), 0u) << shape.name;
    for (const Step &step : shape.steps) {
        std::string text = step.send;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + shape.lineEnd.size()))
            text.replace(at, 1, shape.lineEnd);
        sendText(engine, text + shape.lineEnd);
        if (step.expect.empty())
            continue;
        ASSERT_TRUE(readReply(engine, line, 60000)) << shape.name << ": no reply to " << step.send;
        if (step.expect == "<move>")
            EXPECT_TRUE(isMoveReply(line)) << shape.name << ": " << step.send << " -> " << line;
        else
            EXPECT_EQ(line, step.expect) << shape.name << ": " << step.send;
    }
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, 20000), 0) << shape.name;
    EXPECT_TRUE(rest.empty()) << shape.name << ": unexpected output " << ::testing::PrintToString(rest);
}

const std::vector<Step> kInfo = {
    {"INFO timeout_match 180000", ""}, {"INFO timeout_turn 5000", ""}, {"INFO max_memory 83886080", ""},
    {"INFO game_type 1", ""},          {"INFO rule 0", ""},            {"INFO folder C:\\tmp\\ostrel", ""},
};

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ManagerSessions, TournamentShapes)
{
    const Shape shapes[] = {
        {"new process per game, engine moves first on an empty board",
         "\n",
         join({{{"START 20", "OK"}}, kInfo, {{"INFO time_left 180000", ""}, {"BOARD\nDONE", "<move>"},
                                            {"INFO time_left 179000", ""}, {"TURN 3,3", "<move>"},
                                            {"INFO time_left 178000", ""}, {"TURN 3,4", "<move>"}, {"END", ""}}})},
        {"INFO before START, opening given by BOARD",
         "\n",
         join({kInfo, {{"START 15", "OK"}, {"INFO time_left 30000", ""}, {"BOARD\n7,7,2\n8,8,1\n6,6,2\nDONE", "<move>"},
                       {"TURN 1,1", "<move>"}}})},
        {"START again instead of RESTART, then BEGIN",
         "\n",
         {{"START 15", "OK"}, {"BEGIN", "7,7"}, {"TURN 3,3", "<move>"}, {"START 15", "OK"}, {"BEGIN", "7,7"},
          {"TURN 3,3", "<move>"}}},
        {"RESTART between games",
         "\n",
         {{"START 20", "OK"}, {"TURN 10,10", "<move>"}, {"RESTART", "OK"}, {"TURN 10,10", "<move>"},
          {"RESTART", "OK"}, {"BOARD\nDONE", "<move>"}}},
        {"lower-case commands with CR LF",
         "\r\n",
         {{"start 15", "OK"}, {"info timeout_turn 1000", ""}, {"begin", "7,7"}, {"turn 8,8", "<move>"},
          {"board\n1,1,2\ndone", "<move>"}, {"restart", "OK"}, {"end", ""}}},
        {"TAKEBACK then TURN on the freed cell",
         "\n",
         {{"START 20", "OK"}, {"TURN 10,10", "<move>"}, {"TAKEBACK 10,10", "OK"}, {"TURN 10,10", "<move>"}}},
    };
    for (const Shape &shape : shapes)
        runShape(shape);
}

// A manager reads any line of the form x,y as a move: only BEGIN, TURN and
// BOARD may ever write one.
TEST(ManagerSessions, OnlyMoveCommandsAnswerWithAMove)
{
    const Session s = runSession(
        "ABOUT\nINFO time_left 1000\nSTART 20\nFOO 1,2\n3,4\nTAKEBACK 1,1\nTURN 30,30\nTURN x\nRESTART\n"
        "START 99\nSTART\nDONE\nPLAY 1,1\nBEGIN\nTURN 1,1\nBOARD\n5,5,2\nDONE\nTAKEBACK 5,5\nEND\n");
    ASSERT_FALSE(s.lines.empty());
    int moves = 0;
    for (const std::string &line : s.lines)
        moves += isMoveReply(line);
    EXPECT_EQ(moves, 3) << ::testing::PrintToString(s.lines);  // BEGIN, TURN and BOARD
    EXPECT_EQ(s.status, 0);
}

}  // namespace

// ostrel-analyse reads its input as it comes: it answers the first bad
// line while its input is still open, and refuses input longer than any
// position's, naming the line. The tool runs behind a pipe that the test
// keeps open, so a tool that waited for the end of its input would never
// answer.
#include <gtest/gtest.h>

#include <string>

#include "engineProcess.h"

namespace {

// The tool's standard error joined to its output, then its exit status.
const std::string kToolCommand = std::string("'") + OSTREL_ANALYSE_PATH + "' 2>&1; echo \"exit $?\"";

// Far longer than the tool needs; reaching it means it waited for more.
constexpr int kAnswerMs = 60000;

struct Answer {
    std::string first, second;  // the error line and the exit line
};

// Writes `input` and reads two lines back; with `keepOpen` the input is
// never closed.
Answer ask(const std::string &input, bool keepOpen)
{
    prepareEngineHost();
    EngineProcess tool;
    Answer a;
    if (!spawnEngine(tool, kToolCommand)) {
        ADD_FAILURE() << "could not start " << OSTREL_ANALYSE_PATH;
        return a;
    }
    const auto deadline = EngineClock::now() + std::chrono::milliseconds(kAnswerMs);
    writeToEngine(tool, input, deadline);
    if (!keepOpen)
        closeEngineInput(tool);
    if (readEngineLine(tool, a.first, deadline) != kReadLine)
        a.first = "(no answer)";
    if (readEngineLine(tool, a.second, deadline) != kReadLine)
        a.second = "(no exit line)";
    reapEngine(tool, 0);
    return a;
}

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += text;
    return out;
}

TEST(AnalyseInput, TheFirstBadLineEndsTheRunWhileInputIsStillComing)
{
    const struct {
        const char *name;
        std::string input;
        std::string error;
    } cases[] = {
        {"malformed move", "7,7\n7;8\n8,8\n", "ostrel-analyse: line 2: expected a move x,y: \"7;8\""},
        {"cell given twice", "7,7\n8,8\n7,7\n9,9\n", "ostrel-analyse: line 3: cell 7,7 was already given on line 1: \"7,7\""},
        {"five before more moves", "START 15\n5,5\n0,0\n6,5\n0,2\n7,5\n0,4\n8,5\n0,6\n9,5\n0,8\n",
         "ostrel-analyse: line 10: the game is over: five in a row through 9,5: \"9,5\""},
        {"bad data line in a block", "BOARD\n1,1,1\n1,2,7\n", "ostrel-analyse: line 3: field 7 is neither 1"},
        {"overlong line, its end not sent", "7,7\n" + repeated("8", 300),
         "ostrel-analyse: line 2: longer than 256 characters, more than any position's line: \"" +
             repeated("8", 60) + "...\""},
        {"more lines than a position has", repeated("\n", 807),
         "ostrel-analyse: line 807: more lines than any position has (806 at most)"},
        {"move lines past the limit", "START 20\n" + repeated("\n", 400) + "1,1\n" + repeated("\n", 405) + "2,2\n",
         "ostrel-analyse: line 807: more lines than any position has (806 at most)"},
    };
    for (const auto &c : cases) {
        const Answer a = ask(c.input, true);
        EXPECT_EQ(a.first.rfind(c.error, 0), 0u) << c.name << ": " << a.first;
        EXPECT_EQ(a.second, "exit 2") << c.name;
    }
}

// The limits leave room for every real position: a full-length line and
// the last line allowed are read as usual.
TEST(AnalyseInput, InputAtTheLimitsIsAnalysed)
{
    const struct {
        const char *name;
        std::string input;
    } cases[] = {
        {"806 lines", "START 9\n" + repeated("\n", 400) + "4,4\n" + repeated("\n", 403) + "3,3\n"},
        {"a 256-character line", "START 9\n" + repeated(" ", 250) + "4,4" + repeated(" ", 3) + "\n"},
        {"a 256-character line with CR LF", "START 9\r\n" + repeated(" ", 251) + "4,4 " + "\r\n"},
    };
    for (const auto &c : cases) {
        const Answer a = ask(c.input, false);
        EXPECT_EQ(a.first.rfind("Position: 9 by 9 board", 0), 0u) << c.name << ": " << a.first;
    }
}

}  // namespace

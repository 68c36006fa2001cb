// The command loop, reply lines and set-up commands, through the real
// engine binary: each case writes a session to its standard input and
// compares every line it writes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// This line is matched whole and must be the first line of each session, so a change of wording in
// the engine has to be made here too.
const std::string kStartup =
    "MESSAGE Gomoku AI should not be started directly. Please install gomoku manager "
    "(https://gomocup.org/download-gomocup-manager/). Then enter path to this exe file in players settings.";
// ABOUT's whole reply. Besides its own test it serves as a probe: sent after a silent or damaged
// line, it shows that the loop still reads commands and that nothing else was written in between.
const std::string kAbout =
    "name=\"Ostrel\", version=\"2022\", author=\"Tobrin\", country=\"China\", email=\"ostrel.engine@gmail.com\"";

using Lines = std::vector<std::string>;

// One session: all its input is written as a block, and every reply after the start-up line must
// match in number, order and text. An empty `replies` therefore demands silence.
struct Transcript {
    const char *name;
    std::string input;
    Lines replies;  // everything after the start-up line
};

// An ASSERT leaves just this helper, not the calling test, so a session that fails at the start
// does not keep the remaining cases of a table from running.
void expectTranscript(const Transcript &t)
{
    const Session s = runSession(t.input);
    // Must come before the two checks below, since both `lines[0]` and `begin() + 1` need at least
    // one line.
    ASSERT_FALSE(s.lines.empty()) << t.name << ": no start-up line";
    EXPECT_EQ(s.lines[0], kStartup) << t.name;
    EXPECT_EQ(Lines(s.lines.begin() + 1, s.lines.end()), t.replies) << t.name;
    EXPECT_EQ(s.status, 0) << t.name;
}

TEST(Protocol, CommandLoop)
{
    // Where a case expects silence, a later ABOUT tells two things apart: with `{kAbout}` the loop
    // went on, with `{}` it had ended. "END" and "PLAY" differ in just this way.
    const Transcript cases[] = {
        {"END", "END\n", {}},
        {"end in lower case ends before later lines", "end\nABOUT\n", {}},
        {"End with a capital only", "End\nABOUT\n", {}},
        {"end of input", "", {}},
        {"end of input after a line without its ending", "ABOUT", {kAbout}},
        {"blanks before the word", "   START 20\n\tABOUT\n", {"OK", kAbout}},
        {"lower-case words", "start 15\nbegin\nrestart\nabout\n", {"OK", "7,7", "OK", kAbout}},
        {"unknown word", "STARTX 20\n", {"UNKNOWN STARTX 20"}},
        {"word glued to its number", "START,20\n", {"UNKNOWN START,20"}},
        {"empty line", "\n", {"UNKNOWN "}},
        {"blank line", "  \t \n", {"UNKNOWN   \t "}},
        {"CR LF like LF", "FOO\r\nABOUT\r\nSTART 20\r\n", {"UNKNOWN FOO", kAbout, "OK"}},
        {"a lone CR inside a line becomes a space", "FOO\rBAR\n", {"UNKNOWN FOO BAR"}},
        {"RECTSTART is unknown", "RECTSTART 20,20\n", {"UNKNOWN RECTSTART 20,20"}},
        {"DONE outside a BOARD block", "DONE\n", {"UNKNOWN DONE"}},
        {"per-cent signs stay literal", "FOO %d %s %n %%\n", {"UNKNOWN FOO %d %s %n %%"}},
        {"PLAY is silent", "PLAY 3,4\nPLAY\nABOUT\n", {kAbout}},
        {"nothing after END is read", "END\nFOO\n", {}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

TEST(Protocol, HostileInput)
{
    // 5000 characters lie far beyond the 1023 that are kept. The reply must hold exactly the first
    // 1023, and the 3977 left over must not come back as a command of their own.
    const std::string longWord(5000, 'A');
    const std::string full(1023, 'B');
    // Put together in steps because a NUL inside a literal would end the conversion to a string
    // there. The expected reply stops at the NUL, so the " 20" behind it is not echoed.
    std::string binary = "\x01\xff\xfe";
    binary += "START";
    binary += '\0';
    binary += " 20\n";
    // In the START case the "x" stands past the cut, behind 3000 blanks, so the kept part still
    // reads as START 15 and BEGIN answers with that board's centre.
    const Transcript cases[] = {
        {"an overlong line is cut and the next line is read as a command",
         longWord + "\nABOUT\n",
         {"UNKNOWN " + std::string(1023, 'A'), kAbout}},
        {"a line of exactly 1023 characters", full + "\n", {"UNKNOWN " + full}},
        {"an overlong START line still starts", "START 15" + std::string(3000, ' ') + "x\nBEGIN\n", {"OK", "7,7"}},
        {"binary bytes and a NUL", binary + "ABOUT\n", {"UNKNOWN \x01\xff\xfeSTART", kAbout}},
        {"high bytes in a command word", "\xe9START 20\nST\xc3\x89RT 20\n",
         {"UNKNOWN \xe9START 20", "UNKNOWN ST\xc3\x89RT 20"}},
        {"a token longer than 20 characters", "STARTSTARTSTARTSTARTSTART 20\n",
         {"UNKNOWN STARTSTARTSTARTSTARTSTART 20"}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

// The line ending is a final LF with at most one CR straight before it; of
// the line before the ending the first 1023 characters are kept. A kept CR
// is written back as a space.
TEST(Protocol, LineEndingAtTheCut)
{
    // The lengths sit around the limit of 1023. With 1022 letters, CR, CR LF, the ending takes the
    // last CR and the line is 1022 + 1 = 1023 characters, all kept. With 1022 letters and CR LF,
    // the single CR belongs to the ending and no space appears.
    const std::string a1021(1021, 'A'), a1022(1022, 'A'), a1023(1023, 'A');
    const Transcript cases[] = {
        {"1022 characters, CR, CR LF: the first CR is the line's 1023rd character", a1022 + "\r\r\nABOUT\n",
         {"UNKNOWN " + a1022 + " ", kAbout}},
        {"1021 characters, CR, CR LF", a1021 + "\r\r\nABOUT\n", {"UNKNOWN " + a1021 + " ", kAbout}},
        {"a CR exactly at the cut with more characters after it", a1022 + "\rxyz\r\nABOUT\n",
         {"UNKNOWN " + a1022 + " ", kAbout}},
        {"a CR exactly at the cut with only its LF after it", a1022 + "\r\nABOUT\n", {"UNKNOWN " + a1022, kAbout}},
        {"CR LF just past the cut", a1023 + "\r\nABOUT\n", {"UNKNOWN " + a1023, kAbout}},
        {"CR, CR LF past the cut", a1023 + "\r\r\nABOUT\n", {"UNKNOWN " + a1023, kAbout}},
        {"a CR far past the cut", a1023 + "xyz\r\nABOUT\n", {"UNKNOWN " + a1023, kAbout}},
        {"a lone CR before the end of input stays in the line", "FOO\r", {"UNKNOWN FOO "}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
    // The longest reply the engine writes.
    const Session s = runSession(a1022 + "\r\r\n");
    // The start-up line and one reply; the next check reads `lines[1]`.
    ASSERT_EQ(s.lines.size(), 2u);
    // 8 characters of "UNKNOWN " + 1022 letters + 1 space for the kept CR = 1031.
    EXPECT_EQ(s.lines[1].size(), 1031u);
}

// BEGIN opens a game whose centre is empty; with a stone there the engine's
// board would no longer be the manager's, so it refuses and keeps the board.
TEST(Protocol, BeginOnAnOccupiedCentre)
{
    // The first TAKEBACK succeeds, which shows that the refused BEGIN left the stone in place. The
    // second fails on the now empty cell, and BEGIN is then accepted again.
    expectTranscript({"own stone in the centre", "START 15\nBEGIN\nBEGIN\nTAKEBACK 7,7\nTAKEBACK 7,7\nBEGIN\n",
                      {"OK", "7,7", "ERROR centre is not empty", "OK", "ERROR bad coordinates", "7,7"}});
    // With the opponent's stone there, a refused BEGIN changes nothing: the
    // game goes on exactly as without it.
    const Session with = runSession("START 15\nTURN 7,7\nBEGIN\nTURN 3,3\n");
    // The same game without the refused BEGIN has one reply fewer, so its answer to TURN 3,3 is
    // `lines[3]` where the other session has it in `lines[4]`. Comparing them relies on the engine
    // answering equal games equally in two separate runs.
    const Session without = runSession("START 15\nTURN 7,7\nTURN 3,3\n");
    ASSERT_EQ(with.lines.size(), 5u);
    ASSERT_EQ(without.lines.size(), 4u);
    EXPECT_EQ(with.lines[3], "ERROR centre is not empty");
    EXPECT_EQ(with.lines[4], without.lines[3]);
    // Two equal error lines would pass the comparison above, so the reply must also have the form
    // of a move.
    EXPECT_TRUE(isMoveReply(with.lines[4])) << with.lines[4];
}

TEST(Protocol, StartAndBegin)
{
    // The centre is the size halved and rounded down: 20 gives 10,10, 15 gives 7,7 and 1 gives
    // 0,0. BEGIN's answer thus tells which size is in force: after the refused sizes it is still
    // 7,7, not the 10,10 of the default board.
    const Transcript cases[] = {
        {"START 20 then BEGIN in the centre", "START 20\nBEGIN\n", {"OK", "10,10"}},
        {"START 15 then BEGIN", "START 15\nBEGIN\n", {"OK", "7,7"}},
        {"text after the number is ignored", "START 15x\nBEGIN\n", {"OK", "7,7"}},
        {"START without a number", "START\nSTART abc\nSTART -\n",
         {"ERROR bad START parameter", "ERROR bad START parameter", "ERROR bad START parameter"}},
        {"sizes the board cannot hold",
         "START 15\nSTART 21\nSTART 0\nSTART -5\nSTART 99999999999999999999\nSTART -99999999999999999999\nBEGIN\n",
         {"OK", "ERROR unsupported board size", "ERROR unsupported board size", "ERROR unsupported board size",
          "ERROR unsupported board size", "ERROR unsupported board size", "7,7"}},
        {"a failed START keeps the board", "START 15\nBEGIN\nSTART\nTAKEBACK 7,7\n",
         {"OK", "7,7", "ERROR bad START parameter", "OK"}},
        {"smallest and largest sizes", "START 1\nBEGIN\nSTART 20\nBEGIN\n", {"OK", "0,0", "OK", "10,10"}},
        {"BEGIN before any START uses the 20 by 20 board", "BEGIN\n", {"10,10"}},
        {"START again on a live game empties the board", "START 20\nBEGIN\nSTART 20\nTAKEBACK 10,10\n",
         {"OK", "10,10", "OK", "ERROR bad coordinates"}},
        {"RESTART keeps the size and empties the board", "START 15\nBEGIN\nRESTART\nTAKEBACK 7,7\nBEGIN\n",
         {"OK", "7,7", "OK", "ERROR bad coordinates", "7,7"}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

TEST(Protocol, InfoIsSilent)
{
    // ABOUT's reply must be the sole one, so a single answer to any of the INFO lines would shift
    // the list and fail the case.
    const Transcript cases[] = {
        {"known and unknown keys, missing values, odd values",
         "INFO timeout_turn 30\nINFO TIMEOUT_TURN 30\nINFO rule\nINFO\nINFO colour 1\nINFO max_memory abc\n"
         "INFO folder C:\\my dir\\x\nINFO time_left 99999999999999999999\nINFO timeout_match -99999999999999999999\n"
         "INFO folder " + std::string(400, 'f') + "\nINFO game_type 1\nINFO  rule\t1 2\nABOUT\n",
         {kAbout}},
        {"INFO between moves changes nothing", "START 15\nINFO time_left 1000\nBEGIN\n", {"OK", "7,7"}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

TEST(Protocol, Takeback)
{
    // Two errors are kept apart: text that does not read as x,y, such as "3 ,4" with a blank
    // before the comma, is bad parameters, while a pair that reads but names no stone to remove is
    // bad coordinates, even with a number as large as 99999999999.
    const Transcript cases[] = {
        {"takes back an own stone", "START 20\nBEGIN\nTAKEBACK 10,10\nTAKEBACK 10,10\n",
         {"OK", "10,10", "OK", "ERROR bad coordinates"}},
        {"malformed or off the board",
         "START 20\nTAKEBACK\nTAKEBACK 3\nTAKEBACK 3 ,4\nTAKEBACK 30,1\nTAKEBACK -1,0\nTAKEBACK 99999999999,1\n",
         {"OK", "ERROR bad TAKEBACK parameters", "ERROR bad TAKEBACK parameters", "ERROR bad TAKEBACK parameters",
          "ERROR bad coordinates", "ERROR bad coordinates", "ERROR bad coordinates"}},
        {"an empty cell", "START 20\nTAKEBACK 4,4\n", {"OK", "ERROR bad coordinates"}},
    };
    for (const Transcript &t : cases)
        expectTranscript(t);
}

TEST(Protocol, AboutIsOneLine)
{
    const Session s = runSession("ABOUT extra words\n");
    ASSERT_EQ(s.lines.size(), 2u);
    // `rfind` with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(s.lines[1].rfind("name=\"Ostrel\"", 0), 0u);
    EXPECT_EQ(s.lines[1].back(), '"');
    EXPECT_EQ(s.lines[1], kAbout);
}

// A manager waits for each reply before it writes more: every reply must
// arrive while the engine's input is still open.
TEST(Protocol, RepliesArriveWithoutWaitingForMoreInput)
{
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    std::string line;
    ASSERT_TRUE(readReply(engine, line, 20000));
    EXPECT_EQ(line, kStartup);
    const struct {
        const char *send, *reply;
    } steps[] = {{"START 20\n", "OK"}, {"BEGIN\n", "10,10"}, {"FOO\n", "UNKNOWN FOO"}, {"RESTART\n", "OK"}};
    for (const auto &step : steps) {
        sendText(engine, step.send);
        // Stops the test at the first reply that fails to come, since each later one would be
        // compared with the wrong step.
        ASSERT_TRUE(readReply(engine, line, 20000)) << step.send;
        EXPECT_EQ(line, step.reply);
    }
    sendText(engine, "END\n");
    std::vector<std::string> rest;
    EXPECT_EQ(finishEngine(engine, rest, 20000), 0);
    // Any line still unread here would be a reply beyond one per command, or an answer to END.
    EXPECT_TRUE(rest.empty());
}

}  // namespace

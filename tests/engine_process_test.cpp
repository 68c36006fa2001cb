// The tools' engine processes, with small shell commands for engines: the
// whole process group goes at reap, no pipe end leaks into another engine
// or out of a failed spawn, and each way a read or write can end is told
// apart.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "engineProcess.h"

namespace {

// Long enough for any shell to start; a test that reaches it has failed.
constexpr int kWaitMs = 20000;

EngineClock::time_point soon(int ms = kWaitMs)
{
    return EngineClock::now() + std::chrono::milliseconds(ms);
}

EngineProcess spawned(const std::string &command)
{
    prepareEngineHost();
    EngineProcess e;
    EXPECT_TRUE(spawnEngine(e, command)) << command << ": " << engineErrorText(e);
    return e;
}

int openDescriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (readdir(d))
        n++;
    closedir(d);
    return n;
}

// Gone, or a zombie waiting for a parent that is not this process.
bool isDead(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

TEST(EngineProcess, ReapKillsWhatTheEngineStarted)
{
    // The shell starts a grandchild and reports its pid, as a wrapper
    // (wine, a script) would leave one behind.
    EngineProcess e = spawned("sleep 1000 & echo $!; exec sleep 1000");
    std::string line;
    ASSERT_EQ(readEngineLine(e, line, soon()), kReadLine);
    const pid_t grandchild = static_cast<pid_t>(std::stol(line));
    ASSERT_FALSE(isDead(grandchild));
    const EngineExit exit = reapEngine(e, 0);
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(e.pid, -1);
    bool dead = false;
    for (const auto deadline = soon(); !dead && EngineClock::now() < deadline;)
        dead = isDead(grandchild);
    EXPECT_TRUE(dead) << "the grandchild " << grandchild << " outlived the reap";
}

TEST(EngineProcess, PipesDoNotLeakIntoALaterEngine)
{
    // cat ends at the end of its input, which never comes if the second
    // engine holds a copy of the first one's input pipe.
    EngineProcess first = spawned("cat");
    EngineProcess second = spawned("exec sleep 1000");
    ASSERT_EQ(writeToEngine(first, "hello\r\n", soon()), kWritten);
    closeEngineInput(first);
    std::string line;
    EXPECT_EQ(readEngineLine(first, line, soon()), kReadLine);
    EXPECT_EQ(line, "hello");
    EXPECT_EQ(readEngineLine(first, line, soon()), kReadEnded);
    const EngineExit exit = reapEngine(first, kWaitMs);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    reapEngine(second, 0);
}

TEST(EngineProcess, EveryEndOfAReadIsToldApart)
{
    std::string line;
    EngineProcess e = spawned("printf 'one\\r\\ntwo'");
    EXPECT_EQ(readEngineLine(e, line, soon()), kReadLine);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(readEngineLine(e, line, soon()), kReadLine) << "a last line without its end";
    EXPECT_EQ(line, "two");
    EXPECT_EQ(readEngineLine(e, line, soon()), kReadEnded);
    EXPECT_EQ(reapEngine(e, kWaitMs).status, 0);

    e = spawned("exec sleep 1000");
    EXPECT_EQ(readEngineLine(e, line, soon(100)), kReadTimedOut);
    reapEngine(e, 0);

    e = spawned("head -c 5000 /dev/zero; exec sleep 1000");
    EXPECT_EQ(readEngineLine(e, line, soon(), 4096), kReadTooLong);
    reapEngine(e, 0);

    // Its input closed before its output, so once the output has ended the
    // write must find no reader.
    e = spawned("exec <&-; exit 3");
    EXPECT_EQ(readEngineLine(e, line, soon()), kReadEnded);
    EXPECT_EQ(writeToEngine(e, "START 15\n", soon()), kWriteClosed);
    const EngineExit exit = reapEngine(e, kWaitMs);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 3);
}

TEST(EngineProcess, AFullPipeTimesOutAndLongInputIsDrainedMeanwhile)
{
    // Never reads: the write fills the pipe and stops at its deadline.
    EngineProcess e = spawned("exec sleep 1000");
    EXPECT_EQ(writeToEngine(e, std::string(1 << 20, 'x'), soon(200)), kWriteTimedOut);
    reapEngine(e, 0);

    // Echoes everything: a megabyte in only fits if the output is read
    // while the input is written.
    e = spawned("cat");
    std::string big;
    for (int i = 0; i < 100000; i++)
        big += std::to_string(i) + "\n";
    ASSERT_EQ(writeToEngine(e, big, soon()), kWritten);
    closeEngineInput(e);
    std::string line, echoed;
    while (readEngineLine(e, line, soon()) == kReadLine)
        echoed += line + "\n";
    EXPECT_EQ(echoed, big);
    reapEngine(e, kWaitMs);
}

TEST(EngineProcess, NoDescriptorOutlivesAnEngineOrAFailedSpawn)
{
    prepareEngineHost();
    const int before = openDescriptors();
    EngineProcess e = spawned("cat");
    reapEngine(e, kWaitMs);
    EXPECT_EQ(openDescriptors(), before);

    // Room for the first pipe but not the second: the lowest limit with
    // two free descriptors under it.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int limit = 0;
    for (int free = 0; free < 2; limit++)
        if (fcntl(limit, F_GETFD) < 0)
            free++;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    EngineProcess failed;
    const bool started = spawnEngine(failed, "cat");
    const int after = openDescriptors();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(started);
    EXPECT_EQ(failed.error, EMFILE);
    EXPECT_EQ(after, before);
    if (started)
        reapEngine(failed, 0);
}

}  // namespace

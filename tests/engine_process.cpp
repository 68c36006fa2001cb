// The end-to-end tests' engine sessions, on the tools' engine processes.
#include "engine_process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "gameRules.h"

namespace {

EngineClock::time_point after(int ms)
{
    return EngineClock::now() + std::chrono::milliseconds(ms);
}

// The path in single quotes, so that the shell takes it as one word.
std::string shellQuoted(const std::string &path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

const char *customCommand()
{
    const char *custom = std::getenv("OSTREL_ENGINE");
    return custom && *custom ? custom : nullptr;
}

// Long enough for any write a test makes; a hung engine fails the test.
constexpr int kWriteMs = 60000;

}  // namespace

std::string engineShellCommand()
{
    const char *custom = customCommand();
    return custom ? custom : shellQuoted(OSTREL_ENGINE_PATH);
}

void chooseStrongEngine()
{
    const char *strong = std::getenv("OSTREL_STRONG_ENGINE");
    if (strong && *strong)
        setenv("OSTREL_ENGINE", strong, 1);
    else
        unsetenv("OSTREL_ENGINE");
}

std::vector<std::string> engineCommand()
{
    const char *custom = customCommand();
    std::vector<std::string> words;
    std::istringstream in(custom ? custom : OSTREL_ENGINE_PATH);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool startEngine(EngineProcess &engine)
{
    prepareEngineHost();
    return spawnEngine(engine, engineShellCommand());
}

void sendText(EngineProcess &engine, const std::string &text)
{
    writeToEngine(engine, text, after(kWriteMs));
}

bool readReply(EngineProcess &engine, std::string &line, int timeoutMs)
{
    return readEngineLine(engine, line, after(timeoutMs)) == kReadLine;
}

int finishEngine(EngineProcess &engine, std::vector<std::string> &rest, int timeoutMs)
{
    const auto deadline = after(timeoutMs);
    // The end of its input is the engine's cue to finish; read up to its end.
    closeEngineInput(engine);
    std::string line;
    ReadResult r;
    while ((r = readEngineLine(engine, line, deadline)) == kReadLine)
        rest.push_back(line);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EngineClock::now()).count();
    const EngineExit exit = reapEngine(engine, r == kReadEnded && left > 0 ? static_cast<int>(left) : 0);
    return exit.exited ? exit.status : -1;
}

bool isMoveReply(const std::string &line)
{
    int x = 0, y = 0;
    return parseMoveText(line, x, y);
}

Session runSession(const std::string &input, int timeoutMs)
{
    Session s{{}, -1};
    EngineProcess engine;
    if (!startEngine(engine))
        return s;
    // The write keeps reading the engine's output meanwhile, so a long
    // session cannot fill both pipes and stall.
    writeToEngine(engine, input, after(timeoutMs));
    s.status = finishEngine(engine, s.lines, timeoutMs);
    return s;
}

int runForLines(const std::string &command, std::vector<std::string> &lines)
{
    lines.clear();
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[1024];
    bool ended = true;  // the last line read had its line end
    while (fgets(buf, sizeof buf, p)) {
        if (ended)
            lines.emplace_back();
        lines.back() += buf;
        ended = lines.back().back() == '\n';
        if (ended)
            lines.back().pop_back();
    }
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runForLastLine(const std::string &command, std::string &lastLine)
{
    std::vector<std::string> lines;
    const int status = runForLines(command, lines);
    lastLine = lines.empty() ? "" : lines.back();
    return status;
}

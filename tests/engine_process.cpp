// Child-process plumbing for the end-to-end tests.
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> engineCommand()
{
    std::vector<std::string> argv;
    const char *custom = std::getenv("OSTREL_ENGINE");
    std::istringstream words(custom && *custom ? custom : OSTREL_ENGINE_PATH);
    for (std::string w; words >> w;)
        argv.push_back(w);
    return argv;
}

bool startEngine(EngineProcess &engine)
{
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0)
        return false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    const std::vector<std::string> cmd = engineCommand();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv;
        for (const std::string &w : cmd)
            argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    engine.pid = pid;
    engine.toEngine = in[1];
    engine.fromEngine = out[0];
    engine.pending.clear();
    return true;
}

void sendText(EngineProcess &engine, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(engine.toEngine, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Takes one line out of `pending`, dropping "\n" or "\r\n".
static bool takeLine(std::string &pending, std::string &line)
{
    const size_t nl = pending.find('\n');
    if (nl == std::string::npos)
        return false;
    line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool readReply(EngineProcess &engine, std::string &line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!takeLine(engine.pending, line)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || engine.fromEngine < 0)
            return false;
        pollfd p{engine.fromEngine, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(engine.fromEngine, buf, sizeof buf);
        if (n <= 0) {
            // End of output: a last line without its ending still counts.
            close(engine.fromEngine);
            engine.fromEngine = -1;
            if (engine.pending.empty())
                return false;
            engine.pending += '\n';
            continue;
        }
        engine.pending.append(buf, static_cast<size_t>(n));
    }
    return true;
}

int finishEngine(EngineProcess &engine, std::vector<std::string> &rest, int timeoutMs)
{
    if (engine.toEngine >= 0) {
        close(engine.toEngine);
        engine.toEngine = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (engine.fromEngine >= 0 || !engine.pending.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        if (readReply(engine, line, static_cast<int>(left)))
            rest.push_back(line);
        else if (engine.fromEngine >= 0)
            break;  // timed out with the output still open
    }
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(engine.pid, &status, WNOHANG);
        if (r == engine.pid) {
            exited = true;
            break;
        }
        usleep(10000);
    }
    if (!exited) {
        kill(engine.pid, SIGKILL);
        waitpid(engine.pid, &status, 0);
    }
    if (engine.fromEngine >= 0) {
        close(engine.fromEngine);
        engine.fromEngine = -1;
    }
    engine.pid = -1;
    if (!exited || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool isMoveReply(const std::string &line)
{
    const size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == line.size())
        return false;
    for (size_t i = 0; i < line.size(); i++)
        if (i != comma && (line[i] < '0' || line[i] > '9'))
            return false;
    return true;
}

// Writes all of `input` while draining the engine's output, so that a long
// session cannot fill both pipes and stall.
static void feedAll(EngineProcess &engine, const std::string &input, std::vector<std::string> &lines)
{
    size_t done = 0;
    while (done < input.size()) {
        pollfd p[2] = {{engine.toEngine, POLLOUT, 0}, {engine.fromEngine, POLLIN, 0}};
        if (poll(p, engine.fromEngine >= 0 ? 2 : 1, 10000) <= 0)
            return;
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            const ssize_t n = read(engine.fromEngine, buf, sizeof buf);
            if (n > 0) {
                engine.pending.append(buf, static_cast<size_t>(n));
                for (std::string line; takeLine(engine.pending, line);)
                    lines.push_back(line);
            }
        }
        if (p[0].revents & (POLLERR | POLLHUP))
            return;  // the engine has stopped reading
        if (p[0].revents & POLLOUT) {
            const size_t chunk = input.size() - done < 4096 ? input.size() - done : 4096;
            const ssize_t n = write(engine.toEngine, input.data() + done, chunk);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    }
}

Session runSession(const std::string &input, int timeoutMs)
{
    Session s{{}, -1};
    EngineProcess engine;
    if (!startEngine(engine))
        return s;
    feedAll(engine, input, s.lines);
    s.status = finishEngine(engine, s.lines, timeoutMs);
    return s;
}

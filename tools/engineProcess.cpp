// Engine processes: spawning over pipes, deadline-bound reads and writes,
// and reaping the whole process group.
#include "engineProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Process groups of the live engines, for the fatal-signal handler. Slots
// hold 0 when free; atomics because games run on several threads and the
// handler may interrupt any of them.
constexpr int kMaxLiveGroups = 64;
std::atomic<pid_t> gLiveGroups[kMaxLiveGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler reads these");

// While a write waits for room it keeps at most this much unread output;
// past it an engine that spews and never reads makes the write time out.
constexpr size_t kMaxPendingWhileWriting = 1 << 20;

void registerGroup(pid_t group)
{
    for (std::atomic<pid_t> &slot : gLiveGroups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
    // All slots taken: the engine still runs, only a Ctrl-C cannot reach it.
}

void unregisterGroup(pid_t group)
{
    for (std::atomic<pid_t> &slot : gLiveGroups) {
        pid_t mine = group;
        if (slot.compare_exchange_strong(mine, 0))
            return;
    }
}

extern "C" void killEnginesAndDie(int sig)
{
    for (std::atomic<pid_t> &slot : gLiveGroups) {
        const pid_t group = slot.load();
        if (group > 0) {
            kill(-group, SIGKILL);
            kill(-group, SIGCONT);  // a paused engine is woken to die
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Makes `fd` the child's descriptor `target`, open across exec.
bool moveTo(int fd, int target)
{
    if (fd == target)
        return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

// The child's side of the spawn. Only async-signal-safe calls: another
// thread may have held a lock (malloc's, stdio's) at the moment of the fork.
[[noreturn]] void execEngine(int input, int output, const char *command)
{
    setpgid(0, 0);
    // Ignored signals stay ignored across exec; the engine gets the defaults.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (moveTo(input, 0) && moveTo(output, 1))
        execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
    _exit(127);
}

// poll() until `deadline`: EINTR is retried, 0 means the deadline passed,
// -1 any other error (errno set).
int pollUntil(pollfd *fds, nfds_t count, EngineClock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EngineClock::now()).count();
        if (left <= 0)
            return 0;
        const int r = poll(fds, count, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (r > 0)
            return r;
        if (r < 0 && errno != EINTR)
            return -1;
    }
}

// Reads what the engine has written into e.pending; at end of output the
// descriptor is closed. False on a read error.
bool readAvailable(EngineProcess &e)
{
    char buf[4096];
    const ssize_t n = read(e.fromEngine, buf, sizeof buf);
    if (n > 0) {
        e.pending.append(buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR)
        return true;
    if (n < 0) {
        e.error = errno;
        return false;
    }
    closeFd(e.fromEngine);
    return true;
}

// Takes the pending bytes up to `end` as a line, with the "\n" after them
// if any, dropping a "\r" before it. The buffer is compacted only once
// half of it is taken, so a long run of lines costs linear time.
void takeLine(EngineProcess &e, std::string &line, size_t end)
{
    line.assign(e.pending, e.taken, end - e.taken);
    e.taken = end < e.pending.size() ? end + 1 : end;
    if (e.taken * 2 >= e.pending.size()) {
        e.pending.erase(0, e.taken);
        e.taken = 0;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Ended by itself within `ms`? Leaves it unreaped (WNOWAIT), so that its
// pid, and so its group id, cannot be reused yet.
bool waitForExit(pid_t pid, int ms)
{
    const auto deadline = EngineClock::now() + std::chrono::milliseconds(ms);
    for (int pause = 1;; pause = pause < 10 ? pause * 2 : 10) {
        siginfo_t info;
        info.si_pid = 0;
        const int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid)
            return true;
        if (r < 0 && errno != EINTR)
            return true;  // nothing to wait for: someone else reaped it
        if (EngineClock::now() >= deadline)
            return false;
        poll(nullptr, 0, pause);
    }
}

// A small /proc file, whole; empty when it cannot be read.
std::string readProcFile(const std::string &path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The process group of process `pid`, from /proc/PID/stat; -1 when it is
// gone. The command name in parentheses may hold spaces and parentheses,
// so the fields are counted from the last ')'.
pid_t processGroupOf(const char *pid)
{
    const std::string stat = readProcFile(std::string("/proc/") + pid + "/stat");
    const size_t nameEnd = stat.rfind(')');
    int ppid = 0, pgrp = -1;
    char state = 0;
    if (nameEnd == std::string::npos || std::sscanf(stat.c_str() + nameEnd + 1, " %c %d %d", &state, &ppid, &pgrp) != 3)
        return -1;
    return pgrp;
}

// The sum of every "<key> N kB" line of a /proc file, in bytes; -1 when
// there is none.
long long sumKilobytes(const std::string &text, const char *key)
{
    const size_t keyLength = std::strlen(key);
    long long total = -1;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, keyLength, key) == 0)
            total = (total < 0 ? 0 : total) + std::strtoll(text.c_str() + at + keyLength, nullptr, 10) * 1024;
        at = end + 1;
    }
    return total;
}

// One process's unique set and peak resident set; false when it is gone.
// smaps_rollup sums the mappings for us; older kernels only have smaps.
bool measureProcess(const char *pid, EngineMemory &m)
{
    const std::string dir = std::string("/proc/") + pid;
    std::string maps = readProcFile(dir + "/smaps_rollup");
    if (maps.empty())
        maps = readProcFile(dir + "/smaps");
    const long long clean = sumKilobytes(maps, "Private_Clean:");
    const long long dirty = sumKilobytes(maps, "Private_Dirty:");
    const long long peak = sumKilobytes(readProcFile(dir + "/status"), "VmHWM:");
    if (clean < 0 || dirty < 0)
        return false;
    m.uss += clean + dirty;
    m.resident += peak > 0 ? peak : 0;
    return true;
}

}  // namespace

void prepareEngineHost()
{
    static std::atomic<bool> prepared{false};
    if (prepared.exchange(true))
        return;
    // A tool started with a closed stdin or stdout would otherwise hand
    // descriptor 0 or 1 to a pipe, and its own output would go to an engine.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0)
            open("/dev/null", O_RDWR);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = killEnginesAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
}

bool spawnEngine(EngineProcess &e, const std::string &command)
{
    e = EngineProcess{};
    // Close-on-exec from the moment they exist (pipe2, not pipe then
    // fcntl): a fork on another thread in between would hand these ends to
    // a second engine, which would then hold this one's input open.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        e.error = errno;
        for (int fd : {in[0], in[1]})
            if (fd >= 0)
                close(fd);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0)
        execEngine(in[0], out[1], command.c_str());
    const int forkError = errno;
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        e.error = forkError;
        return false;
    }
    // Also in the parent, so that a kill straight away finds the group.
    setpgid(pid, pid);
    registerGroup(pid);
    e.pid = pid;
    e.toEngine = in[1];
    e.fromEngine = out[0];
    return true;
}

WriteResult writeToEngine(EngineProcess &e, const std::string &text, EngineClock::time_point deadline)
{
    if (e.toEngine < 0)
        return kWriteClosed;
    size_t done = 0;
    while (done < text.size()) {
        pollfd p[2] = {{e.toEngine, POLLOUT, 0}, {e.fromEngine, POLLIN, 0}};
        const bool drain = e.fromEngine >= 0 && e.pending.size() - e.taken < kMaxPendingWhileWriting;
        const int r = pollUntil(p, drain ? 2 : 1, deadline);
        if (r == 0)
            return kWriteTimedOut;
        if (r < 0) {
            e.error = errno;
            return kWriteFailed;
        }
        if (drain && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !readAvailable(e))
            return kWriteFailed;
        if (p[0].revents & POLLERR)
            return kWriteClosed;  // a pipe's write end reports its reader gone
        if (!(p[0].revents & POLLOUT))
            continue;
        // POLLOUT promises room for PIPE_BUF bytes, so this cannot block.
        const size_t chunk = text.size() - done < PIPE_BUF ? text.size() - done : PIPE_BUF;
        const ssize_t n = write(e.toEngine, text.data() + done, chunk);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EPIPE)
            return kWriteClosed;
        else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            e.error = errno;
            return kWriteFailed;
        }
    }
    return kWritten;
}

ReadResult readEngineLine(EngineProcess &e, std::string &line, EngineClock::time_point deadline, size_t maxLine)
{
    for (;;) {
        const size_t nl = e.pending.find('\n', e.taken);
        if (nl != std::string::npos && nl - e.taken <= maxLine) {
            takeLine(e, line, nl);
            return kReadLine;
        }
        if (e.pending.size() - e.taken > maxLine)
            return kReadTooLong;
        if (e.fromEngine < 0) {
            if (e.pending.size() == e.taken)
                return kReadEnded;
            takeLine(e, line, e.pending.size());
            return kReadLine;
        }
        pollfd p = {e.fromEngine, POLLIN, 0};
        const int r = pollUntil(&p, 1, deadline);
        if (r == 0)
            return kReadTimedOut;
        if (r < 0) {
            e.error = errno;
            return kReadFailed;
        }
        if (!readAvailable(e))
            return kReadFailed;
    }
}

void pauseEngine(EngineProcess &e)
{
    if (e.pid > 0 && !e.paused) {
        kill(-e.pid, SIGSTOP);
        e.paused = true;
    }
}

void resumeEngine(EngineProcess &e)
{
    if (e.pid > 0 && e.paused) {
        kill(-e.pid, SIGCONT);
        e.paused = false;
    }
}

bool measureEngineMemory(const EngineProcess &e, EngineMemory &m)
{
    m = EngineMemory{0, 0};
    DIR *proc = e.pid > 0 ? opendir("/proc") : nullptr;
    if (!proc)
        return false;
    bool any = false;
    while (const dirent *entry = readdir(proc)) {
        const char *name = entry->d_name;
        if (name[0] < '1' || name[0] > '9' || processGroupOf(name) != e.pid)
            continue;
        any = measureProcess(name, m) || any;
    }
    closedir(proc);
    return any;
}

void closeEngineInput(EngineProcess &e)
{
    closeFd(e.toEngine);
}

EngineExit reapEngine(EngineProcess &e, int graceMs)
{
    closeFd(e.toEngine);
    resumeEngine(e);
    EngineExit result = {false, -1, 0};
    if (e.pid > 0) {
        result.exited = waitForExit(e.pid, graceMs);
        // The leader is still unreaped, so the group id is still this
        // engine's: whatever is left in it (a wrapper's children) goes too.
        kill(-e.pid, SIGKILL);
        kill(e.pid, SIGKILL);
        int status = 0;
        pid_t r;
        while ((r = waitpid(e.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        unregisterGroup(e.pid);
        if (result.exited && r == e.pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (result.exited && r == e.pid && WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    closeFd(e.fromEngine);
    e.pending.clear();
    e.taken = 0;
    e.pid = -1;
    e.paused = false;
    return result;
}

std::string engineErrorText(const EngineProcess &e)
{
    return e.error != 0 ? std::strerror(e.error) : "no error";
}

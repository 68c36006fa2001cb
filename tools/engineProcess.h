// Engine processes for the tools and the end-to-end tests: an engine is a
// shell command started in a process group of its own, spoken to over two
// pipes, read one line at a time against a deadline, and reaped together
// with everything it started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

using EngineClock = std::chrono::steady_clock;

// A longer "line" means the engine is spewing, not answering.
constexpr size_t kMaxEngineLine = 64 * 1024;

struct EngineProcess {
    pid_t pid = -1;        // also the id of its process group
    int toEngine = -1;     // our end of its standard input
    int fromEngine = -1;   // our end of its standard output; -1 once it ended
    std::string pending;   // bytes read; those from `taken` on not yet
    size_t taken = 0;      // returned as lines
    int error = 0;         // errno of the last failure reported, 0 for none
    bool paused = false;   // its group stopped by pauseEngine
};

// Once per process, before the first engine starts: standard descriptors
// 0 to 2 held open (so no pipe is handed out as one of them), SIGPIPE
// ignored (a dead engine shows as a failed write), and SIGINT, SIGTERM and
// SIGHUP made to kill every live engine's group before the process dies.
// Safe to call more than once.
void prepareEngineHost();

// Runs `command` with /bin/sh -c in a new process group, its standard input
// and output on pipes (standard error is inherited). False when a pipe or
// the process could not be made, with e.error set and nothing left open.
bool spawnEngine(EngineProcess &e, const std::string &command);

enum WriteResult {
    kWritten,
    kWriteClosed,    // the engine no longer reads its input (it has ended)
    kWriteTimedOut,  // the pipe stayed full until the deadline
    kWriteFailed,    // any other error, in e.error
};

// Writes all of `text`. While the pipe is full it keeps reading the
// engine's output into e.pending, so a long input cannot stall both sides.
WriteResult writeToEngine(EngineProcess &e, const std::string &text, EngineClock::time_point deadline);

enum ReadResult {
    kReadLine,
    kReadEnded,     // the engine closed its output and every line was read
    kReadTimedOut,  // no whole line before the deadline
    kReadTooLong,   // more than maxLine bytes without a line end
    kReadFailed,    // poll or read failed, errno in e.error
};

// Reads one line without its "\n" or "\r\n". A last line without a line
// end still counts once the output has ended.
ReadResult readEngineLine(EngineProcess &e, std::string &line, EngineClock::time_point deadline,
                          size_t maxLine = kMaxEngineLine);

// Closes the engine's standard input: the end of input a manager's last
// command is followed by. Reading its output goes on as before.
void closeEngineInput(EngineProcess &e);

// Stops the engine's whole process group (SIGSTOP), so that it cannot
// think on the opponent's time; resumeEngine lets it go on (SIGCONT).
// Either is a no-op when the engine already is in that state.
void pauseEngine(EngineProcess &e);
void resumeEngine(EngineProcess &e);

// Memory of the engine's process group, summed over every process in it
// (a wrapper shell, the engine, what it started), in bytes.
struct EngineMemory {
    long long uss;       // unique set: private clean and dirty pages
    long long resident;  // each process's peak resident set (VmHWM)
};

// Reads it from /proc; false when no process of the group could be read
// (it has ended, or there is no /proc).
bool measureEngineMemory(const EngineProcess &e, EngineMemory &m);

struct EngineExit {
    bool exited;   // it ended by itself within the grace period
    int status;    // its exit status when it exited normally, else -1
    int signal;    // the signal that ended it when one did, else 0
};

// Closes the engine's input, resumes it if paused, gives it graceMs to
// exit, then kills whatever is left of its process group and reaps it. Closes every descriptor, so
// the record is free to reuse afterwards.
EngineExit reapEngine(EngineProcess &e, int graceMs);

// A short text for a failure kept in e.error.
std::string engineErrorText(const EngineProcess &e);

// Starts the real engine as a child process and talks to it over pipes, as
// a manager does: the tests' conveniences over the tools' engine processes.
#pragma once

#include <string>
#include <vector>

#include "engineProcess.h"

// The engine command: OSTREL_ENGINE from the environment, a shell command
// (e.g. "wine /path/pbrain-ostrel.exe"), or the binary built with the tests.
std::string engineShellCommand();

// Points the engine command at Ostrel Strong for the strong engine's
// tests: OSTREL_STRONG_ENGINE from the environment when given (e.g. "wine
// /path/pbrain-ostrel-strong.exe"), else the binary built with the tests.
// OSTREL_ENGINE, which the design engine's tests read, is then not used.
void chooseStrongEngine();

// The same command split on spaces, for tests that hand it on to a tool.
std::vector<std::string> engineCommand();

// Starts the engine; false when it could not be started.
bool startEngine(EngineProcess &engine);

// Writes raw text to the engine's standard input.
void sendText(EngineProcess &engine, const std::string &text);

// Reads one reply line without its line ending. False on end of output or
// when no full line arrives within timeoutMs.
bool readReply(EngineProcess &engine, std::string &line, int timeoutMs);

// Closes the engine's input, collects every remaining line until its output
// ends, and waits for it to exit. Returns the exit status, or -1 when it had
// to be killed after timeoutMs or died from a signal.
int finishEngine(EngineProcess &engine, std::vector<std::string> &rest, int timeoutMs);

// True for a reply of the form "x,y": two runs of decimal digits and one
// comma, nothing else. A manager reads any such line as a move.
bool isMoveReply(const std::string &line);

// Runs one whole session: starts the engine, writes `input`, closes the
// input and returns every line written, the start-up line included.
struct Session {
    std::vector<std::string> lines;
    int status;
};
Session runSession(const std::string &input, int timeoutMs = 60000);

// Runs a shell command (a referee, say) to its end. Returns its exit
// status, or -1 when it could not be run or died from a signal, with the
// lines it printed, without their line ends, in `lines`.
int runForLines(const std::string &command, std::vector<std::string> &lines);

// The same, keeping only the last line.
int runForLastLine(const std::string &command, std::string &lastLine);

// The protocol front end: the command loop, its handlers and the reply
// writers, run on any pair of streams so that the engine binary, the fuzz
// target and the browser build all answer through the same code.
#pragma once

#include <climits>
#include <cstdio>

#include "common.h"

constexpr int kFolderLength = 260;  // INFO folder: 259 characters and a NUL
constexpr int kInfoUnset = INT_MIN; // a clock or memory setting no INFO has given

// Game settings from INFO, as the manager sent them: times in milliseconds,
// memory in bytes. The clock and memory fields hold kInfoUnset until a
// value arrives (a negative time_left is a real value: the manager's
// tolerance is being spent); the others start at 0. Only plain integers
// are stored.
struct GameInfo {
    int timeout_turn;   // 0: answer at once
    int timeout_match;  // 0: no limit on the match
    int max_memory;     // 0: no limit
    int time_left;      // of the match, before this move
    int game_type;
    int rule;
    char folder[kFolderLength];
};

enum MoveCommand { kTurnCommand, kBoardCommand };

// The engine behind the move commands. The front end does everything else
// (lines, parsing, errors, the board, BEGIN's centre move) the same for every
// engine, so two engines differ only here.
struct ProtocolEngine {
    const char *name;     // ABOUT's name and version
    const char *version;
    // The engine's move on `board` (1 its own stones, -1 the opponent's, at
    // least one empty in-play cell), given the settings so far: an empty
    // in-play cell. `board` stays as it was.
    Coord (*chooseMove)(const Board &board, MoveCommand command, const GameInfo &info);
    // Called when START or RESTART begins a new game; may be null.
    void (*newGame)();
    // Called after INFO stored a numeric setting, with its key as written
    // here ("time_left") and the settings so far; may be null.
    void (*infoSet)(const char *key, const GameInfo &info);
};

// Puts every piece of protocol state back as a fresh process has it: the
// 20 by 20 empty board with its line geometry, INFO settings unset, the
// design's engine with its search settings and a session not yet over.
void protocolReset();

// Puts `engine` behind the move commands and ABOUT until the next
// protocolReset.
void protocolSetEngine(const ProtocolEngine &engine);

// The depth and width of the searches of TURN and BOARD until the next
// protocolReset, which brings back the engine's own (kTurnDepth,
// kTurnWidth, kBoardDepth, kBoardWidth). Depths even, widths 1 to
// kMaxWidth. The engine binary never calls it; a fuzz target plays shallow
// searches to try more sessions a second.
void protocolSetSearch(int turnDepth, int turnWidth, int boardDepth, int boardWidth);

// Writes "MESSAGE text" to the reply stream the command loop writes to:
// for an engine telling the manager something between replies.
void protocolMessage(const char *text);

// Writes the start-up line to `out`.
void protocolGreet(FILE *out);

// Reads command lines from `in` and writes the replies to `out`, flushing
// each, until END or the end of `in`. Returns 1 when the session is over
// (END, or `in` ended inside a BOARD block), 0 when `in` simply ran out.
// State carries over between calls until protocolReset; once the session
// is over, calls read nothing and return 1. A BOARD block is read within one
// call: `in` ending before its DONE line ends the session.
int protocolRun(FILE *in, FILE *out);

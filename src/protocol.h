// The protocol front end: the command loop, its handlers and the reply
// writers, run on any pair of streams so that the engine binary, the fuzz
// target and the browser build all answer through the same code.
#pragma once

#include <cstdio>

// Puts every piece of protocol state back as a fresh process has it: the
// 20 by 20 empty board with its line geometry, zeroed INFO settings, the
// engine's search settings and a session not yet over.
void protocolReset();

// The depth and width of the searches of TURN and BOARD until the next
// protocolReset, which brings back the engine's own (kTurnDepth,
// kTurnWidth, kBoardDepth, kBoardWidth). Depths even, widths 1 to
// kMaxWidth. The engine binary never calls it; a fuzz target plays shallow
// searches to try more sessions a second.
void protocolSetSearch(int turnDepth, int turnWidth, int boardDepth, int boardWidth);

// Writes the start-up line to `out`.
void protocolGreet(FILE *out);

// Reads command lines from `in` and writes the replies to `out`, flushing
// each, until END or the end of `in`. Returns 1 when the session is over
// (END, or `in` ended inside a BOARD block), 0 when `in` simply ran out.
// State carries over between calls until protocolReset; once the session
// is over, calls read nothing and return 1. A BOARD block is read within one
// call: `in` ending before its DONE line ends the session.
int protocolRun(FILE *in, FILE *out);

// The protocol front end: the command loop, its handlers and the reply
// writers, run on any pair of streams so that the engine binary, the fuzz
// target and the browser build all answer through the same code.
#pragma once

#include <cstdio>

// Puts every piece of protocol state back as a fresh process has it: the
// 20 by 20 empty board with its line geometry and zeroed INFO settings.
void protocolReset();

// Writes the start-up line to `out`.
void protocolGreet(FILE *out);

// Reads command lines from `in` and writes the replies to `out`, flushing
// each, until END or the end of `in`. Returns 1 when the session is over
// (END, or `in` ended inside a BOARD block), 0 when `in` simply ran out.
// State carries over between calls until protocolReset.
int protocolRun(FILE *in, FILE *out);

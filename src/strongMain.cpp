// The Ostrel Strong process: the design's engine's front end, with the
// threat search and its clock behind the move commands.
#include <cstdio>

#include "protocol.h"
#include "strong/strong.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// The manager's settings as the search's limits. A setting no INFO gave is
// negative and passes through as "not given"; max_memory 0 (no limit) and
// unset both leave the engine its default tables. No depth or node limit:
// under a manager the clock decides.
static StrongLimits limitsOf(const GameInfo &info)
{
    StrongLimits limits{};
    limits.turnMs = info.timeout_turn;
    limits.matchMs = info.timeout_match;
    limits.timeLeftMs = info.time_left;
    limits.memoryBytes = info.max_memory;
    limits.rule = strongRuleOf(info.rule);
    return limits;
}

static Coord strongMove(const Board &board, MoveCommand, const GameInfo &info)
{
    StrongResult result;
    strongThink(board, limitsOf(info), &result);
    return result.move;
}

int main()
{
#ifdef _WIN32
    // Binary input: a stray Ctrl-Z byte must not read as end of input.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    protocolReset();
    protocolSetEngine(ProtocolEngine{"Ostrel Strong", "2026", strongMove, strongNewGame});
    strongNewGame();
    protocolGreet(stdout);
    protocolRun(stdin, stdout);
    return 0;
}

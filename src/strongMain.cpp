// The Ostrel Strong process: the design's engine's front end, with the
// threat search and its clock behind the move commands.
#include <cstdio>
#include <cstring>

#include "protocol.h"
#include "strong/clock.h"
#include "strong/strong.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cstdlib>
#endif

static Coord strongMove(const Board &board, MoveCommand, const GameInfo &info)
{
    StrongResult result;
    strongThink(board, strongLimitsOf(info), &result);
    return result.move;
}

// A budget below what the engine can work in is raised to its minimum;
// the manager hears so once, not at every repeat of the setting.
static void strongInfo(const char *key, const GameInfo &info)
{
    strongInfoSet(key);
    static bool told = false;
    if (told || std::strcmp(key, "max_memory") != 0 || info.max_memory <= 0 || info.max_memory >= kStrongMinMemory)
        return;
    char text[160];
    std::snprintf(text, sizeof text, "max_memory %d is below the %lld bytes Ostrel Strong needs; it uses %lld",
                  info.max_memory, kStrongMinMemory, kStrongMinMemory);
    protocolMessage(text);
    told = true;
}

int main()
{
#ifndef _WIN32
    // Matches between builds on a shared, busy machine give each engine the
    // same work a move this way, whatever else runs. A tournament never
    // sets it: its clock is the wall's.
    const char *cpuClock = std::getenv("OSTREL_CPU_CLOCK");
    if (cpuClock && std::strcmp(cpuClock, "1") == 0)
        clockSetSource(clockCpuNowMs);
#endif
#ifdef _WIN32
    // Binary input: a stray Ctrl-Z byte must not read as end of input.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    protocolReset();
    protocolSetEngine(ProtocolEngine{"Ostrel Strong", "2026", strongMove, strongNewGame, strongInfo});
    strongNewGame();
    protocolGreet(stdout);
    protocolRun(stdin, stdout);
    return 0;
}

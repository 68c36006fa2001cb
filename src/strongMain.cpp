// The Ostrel Strong process: the design's engine's front end, with the
// threat search and its clock behind the move commands.
#include <cstdio>

#include "protocol.h"
#include "strong/strong.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static Coord strongMove(const Board &board, MoveCommand, const GameInfo &info)
{
    StrongResult result;
    strongThink(board, strongLimitsOf(info), &result);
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

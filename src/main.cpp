// The engine process: brings the search tables in, greets the manager and
// answers its commands on standard input and output until END or the end of
// input.
#include <cstdio>

#include "fastSearch.h"
#include "protocol.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main()
{
#ifdef _WIN32
    // Binary input: a stray Ctrl-Z byte must not read as end of input. Line
    // ends are handled by the protocol's line reader either way.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // A manager's clock runs from its command, not from our start: bring the
    // search tables into memory before announcing ourselves.
    warmUpSearch();
    // Move commands may come before any START; they then play on the
    // default 20 by 20 board.
    protocolReset();
    protocolGreet(stdout);
    protocolRun(stdin, stdout);
    return 0;
}

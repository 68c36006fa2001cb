// ostrel-referee: plays one game, or a match of many, between two
// piskvork-protocol engines and reports the result; plays Ostrel Strong
// against itself for training positions; merges the shards of a match. It trusts nothing an
// engine prints: every reply is bounded in time and length and every move
// is checked.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engineProcess.h"
#include "match.h"
#include "refereeGame.h"
#include "selfPlay.h"
#include "trainingData.h"

namespace {

// Gomocup's memory limit, sent in match mode unless --memory says otherwise.
constexpr long long kMatchMemory = 350000000;

// What parseArgs collects for every mode, kept apart from the rules between options: checkModes,
// checkSingleGame and playMatch test the combinations once the whole line is read, so the options
// may come in any order. The Given flags record that an option appeared where its default value
// could not tell.
struct Options {
    GameSetup game;
    // Lets playMatch fill in kMatchMemory only when the command line set no limit.
    bool memoryGiven = false;
    // Without --size, readOpenings is passed 0 instead of the board's default side, so the default
    // cannot clash with a "size N" line in the file.
    bool sizeGiven = false;
    bool quiet = false;
    std::string opening;
    int matchGames = 0;  // 0: a single game
    std::string openingsPath;
    int concurrency = 2;
    std::string recordsDir;
    bool sprt = false;
    bool errorRatesGiven = false;  // --alpha or --beta
    double elo0 = 0, elo1 = 0;
    double alpha = 0.05, beta = 0.05;
    // Only wrongMode reads it: the default of 2 looks the same as a given 2, and self-play refuses
    // the option itself.
    bool concurrencyGiven = false;
    SelfPlayOptions selfPlay;        // games 0: no self-play
    bool selfPlayOnlyGiven = false;  // --nodes, --seed or --random-moves
    std::string trainPath;
    // The index counts from 0 although the command line counts from 1. One shard means the whole
    // schedule, so --shard 1/1 is the same as no --shard.
    int shardIndex = 0, shardCount = 1;
    bool merge = false;
    // Engine commands or files to merge; which of the two is known only after the last argument,
    // when checkModes looks at the mode.
    std::vector<std::string> files;  // the arguments that are not options
};

// The caller picks the stream: --help writes to stdout and leaves with 0, a usage error writes to
// stderr and leaves with 2.
void usage(FILE *out)
{
    // The text goes through fputs, not printf, so its percent signs, as in "95%" and "p % N + 1",
    // stand for themselves and must not be doubled.
    std::fputs("usage: ostrel-referee [options] ENGINE1_CMD ENGINE2_CMD\n"
               "Plays one game (or with --match, many) between two piskvork-protocol\n"
               "engines. Each command is one argument, run with /bin/sh -c, so\n"
               "\"wine pbrain-x.exe\" works. In a single game engine 1 moves first.\n"
               "  --size N           board side, 5..20 (default 15, or the openings file's)\n"
               "  --max-moves N      stop after N engine moves, a draw (default: none, the\n"
               "                     game goes on until five in a row or a full board)\n"
               "  --timeout-ms N     time allowed for a reply no clock covers: START's, and\n"
               "                     every move when neither clock is set (default 60000)\n"
               "  --turn-ms T        time per move, sent as INFO timeout_turn; a reply later\n"
               "                     than T plus the grace loses on time\n"
               "  --match-ms M       time per engine for the whole game, sent as INFO\n"
               "                     timeout_match, with INFO time_left before each move; an\n"
               "                     engine that uses it up (plus the grace) loses on time.\n"
               "                     Each move is charged what it took, grace included, so\n"
               "                     time_left may be sent below 0\n"
               "  --grace-ms G       allowed beyond the clocks (default 1000); it covers the\n"
               "                     process and pipe overhead the engine cannot see. A move\n"
               "                     is timed from the request's last byte to the reply's\n"
               "                     line end\n"
               "  --memory BYTES     sent as INFO max_memory (match mode default 350000000)\n"
               "  --tournament       hold the engines as a tournament does: each one's process\n"
               "                     group stopped (SIGSTOP) between its moves, and after each\n"
               "                     move its unique set (USS, summed over the group) over\n"
               "                     --memory loses (\"memory\")\n"
               "  --rule N           sent as INFO rule; wins judged by it: 1 exactly five,\n"
               "                     4 renju (black's forbidden moves lose), 8 caro (six or\n"
               "                     more win, a five blocked at both ends does not), 9 caro\n"
               "                     with exactly five (no six wins either); default\n"
               "                     freestyle, no INFO rule sent\n"
               "  --opening \"x,y ...\" stones already played, black first; engine 1\n"
               "                     plays the side to move (needs --board-start)\n"
               "  --board-start      give each engine BOARD with the whole position as\n"
               "                     its first request instead of BEGIN/TURN\n"
               "  --quiet            single game: print only each engine's times and memory\n"
               "                     and the result line; match: no lines per game\n"
               "  --help             show this text\n"
               "Match mode:\n"
               "  --match N          play N games, each opening of the file twice with the\n"
               "                     colours swapped (engine 1 black in games 1, 3, ...),\n"
               "                     every game started with BOARD\n"
               "  --openings FILE    one opening per line: \"x,y\" cells black first, 0-based;\n"
               "                     \"#\" comments; an optional line \"size N\" before them\n"
               "  --concurrency K    games at once (default 2)\n"
               "  --records DIR      write each game as DIR/game-NNNN.psq\n"
               "  --sprt ELO0 ELO1   sequential test of H0 (engine 1 is ELO0 stronger) against\n"
               "                     H1 (ELO1), over pairs of games of one opening: it stops\n"
               "                     starting pairs once the log-likelihood ratio leaves its\n"
               "                     bounds, and N is then the most games it plays\n"
               "  --alpha A, --beta B  the test's error rates (default 0.05 each)\n"
               "  --shard K/N        play only this run's share of the schedule, pairs\n"
               "                     dealt round (pair p in shard p % N + 1), all of it:\n"
               "                     the sequential test is left to --merge, and the\n"
               "                     summary ends with the lines --merge reads\n"
               "  It prints a line per game, progress on stderr, and a summary: engine 1's\n"
               "  wins, draws and losses, score, Elo difference with a 95% interval, and\n"
               "  the same from the pairs' scores, the test's verdict with --sprt, the\n"
               "  faults (crash, hang, illegal, time, memory) by engine, a fault losing\n"
               "  the game, and each engine's times and memory.\n"
               "Self-play (no engine commands; Ostrel Strong in this process):\n"
               "  --selfplay N       play N games, one at a time, and write every searched\n"
               "                     position with the game's result and the search's score\n"
               "  --train FILE       the training file written (needed)\n"
               "  --nodes K          node budget a move (default 2000); no clock, so a game\n"
               "                     depends only on its opening\n"
               "  --openings FILE    game g starts from the file's opening g (cycling);\n"
               "                     without it, from one stone in the centre\n"
               "  --random-moves R   random moves after the opening, each next to a stone,\n"
               "                     none winning (default 4)\n"
               "  --seed S           the random moves' seed (default 1): the same options\n"
               "                     write the same file\n"
               "  --shard K/N        play games g with g % N == K - 1 (g from 0)\n"
               "  --rule, --size and --max-moves (searched moves) apply as above.\n"
               "Merge:\n"
               "  --merge FILES...   shards' summaries (--match --shard output) summed into\n"
               "                     the summary of one run of the whole schedule; training\n"
               "                     files among FILES are concatenated into --train OUT\n"
               "Exit status: 0 every game played cleanly, 1 an engine faulted (self-play:\n"
               "the training file could not be written), 2 usage error (the test's verdict\n"
               "does not change it).\n",
               out);
}

// Accepts a decimal number only if it fills the whole string and lies in lo..hi, both ends
// included. On failure `out` keeps its old value. "12x" fails because `end` stops at the x, and ""
// fails because `end` never leaves `s`.
bool parseInt(const char *s, long long lo, long long hi, long long &out)
{
    char *end = nullptr;
    // strtoll reports overflow through errno and never clears it, so a value left by an earlier
    // call would refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The same for an int. The type of the bounds and of `out` chooses the overload, which is why
// callers with a 64-bit target write 1LL or 0LL.
bool parseInt(const char *s, int lo, int hi, int &out)
{
    long long v = 0;
    if (!parseInt(s, static_cast<long long>(lo), static_cast<long long>(hi), v))
        return false;
    // Cannot lose anything: the range check was made in 64 bits against bounds that are themselves
    // ints.
    out = static_cast<int>(v);
    return true;
}

// A number strictly between lo and hi.
bool parseReal(const char *s, double lo, double hi, double &out)
{
    char *end = nullptr;
    // Cleared for the same reason as in parseInt: strtod signals a result out of range through
    // errno.
    errno = 0;
    const double v = std::strtod(s, &end);
    // The range test is written as a negation so that "nan" is refused: every comparison with it
    // is false. Testing v <= lo || v >= hi instead would let it through.
    if (errno != 0 || end == s || *end != '\0' || !(v > lo && v < hi))
        return false;
    out = v;
    return true;
}

// Tells parseArgs which options consume exactly one following argument. The list has to agree with
// parseOption: a name missing here never gets there and is a bad argument, and a name only here
// ends in its final return false. --sprt is left out because it takes two values, which parseArgs
// reads itself.
bool takesValue(const std::string &a)
{
    for (const char *name : {"--size", "--max-moves", "--timeout-ms", "--opening", "--turn-ms", "--match-ms",
                             "--grace-ms", "--memory", "--rule", "--match", "--openings", "--concurrency", "--records",
                             "--alpha", "--beta", "--selfplay", "--nodes", "--train",
                             "--seed", "--random-moves", "--shard"})
        if (a == name)
            return true;
    return false;
}

// "K/N", 1 <= K <= N.
bool parseShard(const char *value, Options &o)
{
    const std::string text = value;
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    int k = 0, n = 0;
    // Each half must be a complete number, so "/4", "3/" and "1/2/3" all fail; the last one leaves
    // "2/3" as its second half. k > n is looked at only after both halves are read.
    if (!parseInt(text.substr(0, slash).c_str(), 1, 100000, k) ||
        !parseInt(text.substr(slash + 1).c_str(), 1, 100000, n) || k > n)
        return false;
    // "3/8" is stored as index 2 of 8, the form that p % shardCount == shardIndex needs.
    o.shardIndex = k - 1;
    o.shardCount = n;
    return true;
}

// One option with its value; false when the value is bad or the option
// unknown.
bool parseOption(const std::string &a, const char *value, Options &o)
{
    // A day in milliseconds, 24 * 60 * 60 * 1000, the ceiling of all the time options; it fits an
    // int.
    constexpr int kDay = 86400000;
    TimeControl &c = o.game.clock;
    // The assignment's value is the result, so the flag is set exactly when the number was
    // accepted. --memory, --concurrency, --nodes and --random-moves work the same way.
    if (a == "--size")
        return o.sizeGiven = parseInt(value, 5, kToolMaxSide, o.game.size);
    if (a == "--max-moves")
        return parseInt(value, 1, 1000000, o.game.maxMoves);
    if (a == "--timeout-ms")
        return parseInt(value, 1, kDay, c.timeoutMs);
    if (a == "--turn-ms")
        return parseInt(value, 1, kDay, c.turnMs);
    if (a == "--match-ms")
        return parseInt(value, 1, kDay, c.matchMs);
    if (a == "--grace-ms")
        return parseInt(value, 0, kDay, c.graceMs);
    if (a == "--rule")
        return parseInt(value, 0, 1023, o.game.rule);
    // 1LL selects the 64-bit parseInt; the ceiling of 2^50 bytes would not fit an int.
    if (a == "--memory")
        return o.memoryGiven = parseInt(value, 1LL, 1LL << 50, c.memory);
    // Kept as text for now: its cells can only be checked against the board side, and --size may
    // still follow. checkSingleGame parses it.
    if (a == "--opening") {
        o.opening = value;
        return true;
    }
    // The lower bound of 1 keeps 0 free to mean that no match was asked for; --selfplay relies on
    // the same rule.
    if (a == "--match")
        return parseInt(value, 1, 1000000, o.matchGames);
    if (a == "--openings") {
        o.openingsPath = value;
        return true;
    }
    if (a == "--concurrency")
        return o.concurrencyGiven = parseInt(value, 1, 64, o.concurrency);
    if (a == "--selfplay")
        return parseInt(value, 1, 100000000, o.selfPlay.games);
    if (a == "--nodes")
        return o.selfPlayOnlyGiven = parseInt(value, 1LL, 1LL << 40, o.selfPlay.nodes);
    if (a == "--random-moves")
        return o.selfPlayOnlyGiven = parseInt(value, 0, 400, o.selfPlay.randomMoves);
    if (a == "--seed") {
        long long seed = 0;
        o.selfPlayOnlyGiven = true;
        // With LLONG_MAX as the upper bound the range check excludes only negative seeds; a number
        // too large is caught by errno.
        const bool ok = parseInt(value, 0LL, LLONG_MAX, seed);
        o.selfPlay.seed = static_cast<uint64_t>(seed);
        return ok;
    }
    if (a == "--train") {
        o.trainPath = value;
        // An empty path is refused here because the later checks read an empty trainPath as
        // --train not given. The same holds for --records.
        return !o.trainPath.empty();
    }
    if (a == "--shard")
        return parseShard(value, o);
    if (a == "--records") {
        o.recordsDir = value;
        return !o.recordsDir.empty();
    }
    if (a == "--alpha" || a == "--beta") {
        o.errorRatesGiven = true;
        // The conditional yields the variable itself, so parseReal writes straight into the chosen
        // rate. The open range 0..0.5 keeps sprtBounds finite and on either side of 0: with 0.05
        // for both, the bounds are ln(0.05 / 0.95) = -2.94 and ln(0.95 / 0.05) = 2.94.
        return parseReal(value, 0, 0.5, a == "--alpha" ? o.alpha : o.beta);
    }
    return false;
}

// Prints the reason and returns true, so that wrongMode can report and refuse in one return
// statement.
bool refuse(const char *why)
{
    std::fprintf(stderr, "ostrel-referee: %s\n", why);
    return true;
}

// The options that belong to one mode only, given in another. True when
// something is refused.
bool wrongMode(const Options &o)
{
    // A mode is on when its game count is above 0. The checks run in order and the first that
    // applies is the only one reported.
    const bool selfPlay = o.selfPlay.games > 0;
    if (o.merge && (selfPlay || o.matchGames > 0 || o.shardCount > 1))
        return refuse("--merge takes files only (and --train OUT)");
    if (o.merge && o.files.empty())
        return refuse("--merge needs the shards' files");
    if (selfPlay && o.matchGames > 0)
        return refuse("--selfplay and --match are two modes; give one");
    if (o.selfPlayOnlyGiven && !selfPlay)
        return refuse("--nodes, --seed and --random-moves need --selfplay");
    // Tests the count, not the option, so a single game with --shard 1/1 passes; it asks for
    // nothing to be split.
    if (o.shardCount > 1 && !selfPlay && o.matchGames == 0)
        return refuse("--shard needs --match or --selfplay");
    if (!o.trainPath.empty() && !selfPlay && !o.merge)
        return refuse("--train needs --selfplay or --merge");
    if (selfPlay && o.trainPath.empty())
        return refuse("--selfplay needs --train FILE");
    if (selfPlay && (o.concurrencyGiven || !o.recordsDir.empty() || o.sprt || o.errorRatesGiven || !o.opening.empty()))
        return refuse("--selfplay plays one game at a time with no engine processes: "
                      "no --concurrency (run shards), --records, --sprt or --opening");
    return false;
}

// The engine commands, or the merge's files. Returns -1 to go on,
// otherwise the exit status to leave with.
int checkModes(Options &o)
{
    if (wrongMode(o))
        return 2;
    // Only a single game and a match take commands, exactly two. Self-play expects none, so a
    // stray argument there is a usage error. A merge takes any number of files, and wrongMode has
    // already made sure there is at least one.
    const size_t engines = o.merge || o.selfPlay.games > 0 ? 0 : 2;
    if (!o.merge && o.files.size() != engines) {
        usage(stderr);
        return 2;
    }
    // Runs zero times for self-play and merge, whose files stay in o.files.
    for (size_t i = 0; i < engines; ++i)
        o.game.command[i] = o.files[i];
    return -1;
}

// Returns -1 to go on, otherwise the exit status to leave with.
int parseArgs(int argc, char **argv, Options &o)
{
    // Set by "--": everything after it is a command or a file, even if it begins with a dash.
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Checked before the dispatch below, which reads argv[i + 1] without looking at argc
        // again.
        if (!optionsDone && takesValue(a) && i + 1 >= argc) {
            std::fprintf(stderr, "ostrel-referee: %s needs a value\n", a.c_str());
            return 2;
        }
        bool ok = true;
        // a.empty() has to come before a[0] != '-' is reached: an empty argument counts as a plain
        // one, not as an option.
        if (optionsDone || a.empty() || a[0] != '-')
            o.files.push_back(argv[i]);
        else if (a == "--")
            optionsDone = true;
        else if (a == "--help") {
            // Leaves at once with 0, without looking at the arguments after it. A bad argument
            // before it has already ended the loop with 2.
            usage(stdout);
            return 0;
        } else if (a == "--merge")
            o.merge = true;
        else if (a == "--board-start")
            o.game.boardStart = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--tournament")
            o.game.clock.tournament = true;
        else if (a == "--sprt") {
            // Both values must exist: with argc 4 and --sprt at index 2, only index 3 is left, and
            // 2 + 2 >= 4 refuses it.
            if (i + 2 >= argc) {
                std::fprintf(stderr, "ostrel-referee: --sprt needs two values, ELO0 and ELO1\n");
                return 2;
            }
            o.sprt = true;
            // The values are taken by position, so a negative ELO0 such as -5 is not mistaken for
            // an option. ELO0 must be strictly below ELO1; with equal values the two hypotheses
            // would be the same and the ratio would never move from 0.
            ok = parseReal(argv[i + 1], -1000, 1000, o.elo0) && parseReal(argv[i + 2], -1000, 1000, o.elo1) &&
                 o.elo0 < o.elo1;
            // Steps over the two values; the loop's own ++i then passes to the next argument.
            i += 2;
        } else if (takesValue(a)) {
            ok = parseOption(a, argv[i + 1], o);
            ++i;
        } else
            ok = false;
        if (!ok) {
            // By now i has moved past the values, so for "--size abc" the message names abc, while
            // an unknown option is named itself.
            std::fprintf(stderr, "ostrel-referee: bad argument near '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    return checkModes(o);
}

// Returns -1 to go on, otherwise the exit status to leave with.
int checkSingleGame(Options &o)
{
    // Runs only when neither merge, self-play nor a match was chosen, so any match-only option
    // still set here has nothing to act on and is refused rather than ignored.
    if (!o.openingsPath.empty() || !o.recordsDir.empty() || o.sprt || o.errorRatesGiven) {
        std::fprintf(stderr, "ostrel-referee: --openings, --records, --sprt, --alpha and --beta need --match\n");
        return 2;
    }
    if (!o.opening.empty() && !o.game.boardStart) {
        // BEGIN/TURN cannot describe stones already on the board.
        std::fprintf(stderr, "ostrel-referee: --opening needs --board-start\n");
        return 2;
    }
    // Called with no --opening as well, on an empty text. It comes after all arguments are read,
    // when the board side is final.
    const std::string why = readOpening(o.opening, o.game.size, o.game.opening);
    if (!why.empty()) {
        std::fprintf(stderr, "ostrel-referee: bad --opening: %s\n", why.c_str());
        return 2;
    }
    return -1;
}

// Draws the position with x across and y down, both from 0, and brackets the last move, if there
// is one.
void printBoard(const GameRecord &g)
{
    const int n = g.board.size;
    std::printf("   ");
    for (int x = 0; x < n; ++x)
        std::printf("%2d ", x);
    std::printf("\n");
    // The pointer is null while no move is recorded, as when playSingleGame shows an opening, and
    // then no cell is bracketed.
    const Cell *last = g.moves.empty() ? nullptr : &g.moves.back().cell;
    for (int y = 0; y < n; ++y) {
        std::printf("%2d ", y);
        for (int x = 0; x < n; ++x) {
            // The cell's value is the index into the text: 0 prints a dot, 1 an X and 2 an O.
            const char ch = ".XO"[g.board.cell[x][y]];
            const bool isLast = last && last->x == x && last->y == y;
            // Both forms are three characters wide, like the "%2d " of the column heads, so the
            // bracket does not shift the row.
            std::printf(isLast ? "[%c]" : " %c ", ch);
        }
        std::printf("\n");
    }
}

// Plays the one game and prints it as it goes unless --quiet, then each engine's figures and the
// result. It expects checkSingleGame to have filled in setup.opening.
int playSingleGame(Options &o)
{
    GameSetup &setup = o.game;
    setup.chatter = !o.quiet;
    // Stones are numbered from 0, so the opening's size is the number of the next stone: after 3
    // stones, stone 3 is the first one played, and its colour is engine 1's.
    const int firstColour = colourOfStone(static_cast<int>(setup.opening.size()));
    if (!o.quiet && !setup.opening.empty()) {
        // A record made only for printing: it has a board but no moves, and the game itself starts
        // from setup.opening.
        GameRecord shown;
        shown.board.size = setup.size;
        for (size_t i = 0; i < setup.opening.size(); ++i)
            shown.board.cell[setup.opening[i].x][setup.opening[i].y] = colourOfStone(static_cast<int>(i));
        std::printf("opening: %zu stones, engine 1 plays %c\n", setup.opening.size(), ".XO"[firstColour]);
        printBoard(shown);
        std::printf("\n");
    }
    MoveObserver onMove = nullptr;
    if (!o.quiet)
        onMove = [](const GameSetup &s, const GameRecord &g, int seat) {
            // The observer looks at the newest move and reads its mark from the board, so it
            // depends on both being updated before it is called.
            const PlayedMove &m = g.moves.back();
            std::printf("move %zu: engine %d (%c) %s\n", g.moves.size(), s.number[seat],
                        ".XO"[g.board.cell[m.cell.x][m.cell.y]], cellText(m.cell).c_str());
            printBoard(g);
            std::printf("\n");
            // Output to a pipe or file is buffered in blocks; the flush lets a reader follow the
            // game move by move.
            std::fflush(stdout);
        };
    const GameRecord g = playGame(setup, onMove);
    for (int seat = 0; seat < 2; ++seat)
        std::printf("engine %d: %s\n", setup.number[seat], statsText(setup.clock, g.stats[seat]).c_str());
    std::printf("result: %s\n", resultText(setup, g).c_str());
    // Only a game ended by a fault gives 1; who won does not affect the status.
    return g.end == kEndFault ? 1 : 0;
}

// Checks what only a match requires, reads the openings and hands the settings to runMatch. Usage
// and openings faults leave with 2 before any game starts.
int playMatch(Options &o)
{
    if (o.openingsPath.empty()) {
        std::fprintf(stderr, "ostrel-referee: --match needs --openings FILE\n");
        return 2;
    }
    if (!o.opening.empty()) {
        std::fprintf(stderr, "ostrel-referee: --opening is for a single game; a match takes --openings\n");
        return 2;
    }
    if (o.errorRatesGiven && !o.sprt) {
        std::fprintf(stderr, "ostrel-referee: --alpha and --beta need --sprt\n");
        return 2;
    }
    OpeningBook book;
    const std::string why = readOpenings(o.openingsPath, o.sizeGiven ? o.game.size : 0, book);
    if (!why.empty()) {
        std::fprintf(stderr, "ostrel-referee: %s\n", why.c_str());
        return 2;
    }
    // Has to happen before m.base is copied from o.game below, or the games would run without the
    // default limit.
    if (!o.memoryGiven)
        o.game.clock.memory = kMatchMemory;
    MatchOptions m;
    m.games = o.matchGames;
    m.openingsPath = o.openingsPath;
    m.concurrency = o.concurrency;
    m.recordsDir = o.recordsDir;
    m.quiet = o.quiet;
    m.sprt = o.sprt;
    m.elo0 = o.elo0;
    m.elo1 = o.elo1;
    m.alpha = o.alpha;
    m.beta = o.beta;
    m.base = o.game;
    m.shardIndex = o.shardIndex;
    m.shardCount = o.shardCount;
    return runMatch(m, book);
}

// Completes the SelfPlayOptions that parseOption began: games, nodes, seed and random moves are
// already in it, and the settings shared with other modes are copied over here.
int playSelfPlay(Options &o)
{
    SelfPlayOptions &p = o.selfPlay;
    OpeningBook book;
    // Gives the book a board side even when there is no openings file and readOpenings is not
    // called.
    book.size = o.game.size;
    if (!o.openingsPath.empty()) {
        const std::string why = readOpenings(o.openingsPath, o.sizeGiven ? o.game.size : 0, book);
        if (!why.empty()) {
            std::fprintf(stderr, "ostrel-referee: %s\n", why.c_str());
            return 2;
        }
    }
    p.rule = o.game.rule;
    p.maxMoves = o.game.maxMoves;
    p.trainPath = o.trainPath;
    p.openingsPath = o.openingsPath;
    p.quiet = o.quiet;
    p.shardIndex = o.shardIndex;
    p.shardCount = o.shardCount;
    return runSelfPlay(p, book);
}

// Copies the training files among the merge's files into --train's, and
// leaves the rest, the shards' summaries, in `summaries`. -1 to go on,
// otherwise the exit status to leave with.
int mergeTraining(const Options &o, std::vector<std::string> &summaries)
{
    // Opened only when the first training file turns up, so merging summaries alone never creates
    // or truncates a file.
    FILE *out = nullptr;
    long long records = 0;
    int files = 0;
    for (const std::string &path : o.files) {
        FILE *in = std::fopen(path.c_str(), "rb");
        if (!in) {
            std::fprintf(stderr, "ostrel-referee: cannot read %s\n", path.c_str());
            return 2;
        }
        // The kind is told from the opened file, not from its name, so the two kinds can be given
        // in any order.
        if (!trainingFileIs(in)) {
            std::fclose(in);
            summaries.push_back(path);
            continue;
        }
        if (!out && o.trainPath.empty()) {
            std::fprintf(stderr, "ostrel-referee: %s is a training file: give --train OUT to merge it\n",
                         path.c_str());
            std::fclose(in);
            return 2;
        }
        // Opens the output and writes its header once: from the second training file on, `out` is
        // set and the whole condition is skipped, so the result has one header before all the
        // records.
        if (!out && (!(out = std::fopen(o.trainPath.c_str(), "wb")) || !trainingWriteHeader(out))) {
            std::fprintf(stderr, "ostrel-referee: cannot write %s\n", o.trainPath.c_str());
            std::fclose(in);
            return 2;
        }
        const long long copied = trainingCopy(in, out);
        std::fclose(in);
        // A negative count means the copy failed, and the merge stops there; a file with 0 records
        // is accepted and still counted.
        if (copied < 0) {
            std::fprintf(stderr, "ostrel-referee: %s is malformed or %s cannot be written\n", path.c_str(),
                         o.trainPath.c_str());
            std::fclose(out);
            return 2;
        }
        records += copied;
        ++files;
    }
    // Buffered data may reach the disk only at the close, so a full disk can show up here first;
    // without the check a truncated file would be reported as written.
    if (out && std::fclose(out) != 0) {
        std::fprintf(stderr, "ostrel-referee: cannot write %s\n", o.trainPath.c_str());
        return 2;
    }
    // With neither training files nor --train there is nothing to say, and the summaries go on to
    // runMerge.
    if (files > 0)
        std::printf("training: %lld positions from %d files written to %s\n", records, files, o.trainPath.c_str());
    else if (!o.trainPath.empty()) {
        std::fprintf(stderr, "ostrel-referee: --train given but no training file among the files\n");
        return 2;
    }
    return -1;
}

// Training files come first, so they are already written when the summaries are summed; a failure
// there ends the merge before any summary is read.
int merge(const Options &o)
{
    std::vector<std::string> summaries;
    const int early = mergeTraining(o, summaries);
    if (early >= 0)
        return early;
    // A merge of training files alone is complete at this point. Otherwise the status is
    // runMerge's.
    return summaries.empty() ? 0 : runMerge(summaries);
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    const int early = parseArgs(argc, argv, o);
    // 0 is a real exit status, that of --help, so going on is marked by -1 and the test is >= 0.
    if (early >= 0)
        return early;
    // Merge and self-play start no engine processes, so both leave before prepareEngineHost.
    if (o.merge)
        return merge(o);
    if (o.selfPlay.games > 0)
        return playSelfPlay(o);
    // A single game's options are checked here; a match checks its own in playMatch.
    if (o.matchGames == 0) {
        const int bad = checkSingleGame(o);
        if (bad >= 0)
            return bad;
    }
    prepareEngineHost();
    return o.matchGames > 0 ? playMatch(o) : playSingleGame(o);
}

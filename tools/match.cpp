// Match mode: the openings file, the schedule and a shard's share of it,
// games on several threads, the game pairs and the sequential test that
// can stop the schedule, progress, records and the summary; and the merge
// of the shards' summaries.
#include "match.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "matchStats.h"

namespace {

// ---------------------------------------------------------------------------
// The openings file

std::string withoutComment(const std::string &line)
{
    // Without a '#', find gives npos and substr keeps the whole line.
    std::string s = line.substr(0, line.find('#'));
    // The carriage return goes before the trimming, which knows only spaces and tabs and would
    // otherwise stop at it.
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "size N" in any letter case; false when the line is something else.
bool sizeHeader(const std::string &text, std::string &value)
{
    // The text arrives trimmed, so a bare "size" has no separator and is not taken for a header.
    if (text.size() < 5 || (text[4] != ' ' && text[4] != '\t'))
        return false;
    // tolower is defined only for unsigned char values and EOF, hence the cast for bytes that are
    // negative as char.
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != "size"[i])
            return false;
    value = withoutComment(text.substr(5));
    return true;
}

// Accepts a whole decimal number from 5 to kToolMaxSide and leaves `side` alone otherwise. "15x"
// fails because strtol stops at the x, and a number too big for long comes back as a limit of
// long, which the range test refuses.
bool parseSide(const std::string &text, int &side)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 5 || v > kToolMaxSide)
        return false;
    side = static_cast<int>(v);
    return true;
}

// ---------------------------------------------------------------------------
// Playing

// Engine 1 plays black in even games and white in odd ones, so each
// opening is played once from either side.
int engine1Colour(int game)
{
    return game % 2 == 0 ? kBlack : kWhite;
}

const std::vector<Cell> &openingOf(const OpeningBook &book, int game)
{
    // Games 0 and 1 share opening 0, games 2 and 3 opening 1, and so on, starting again when the
    // book runs out: with 40 openings, game 80 is back at opening 0. The book must not be empty.
    return book.openings[(game / 2) % book.openings.size()];
}

// Seat 0 moves first: the side to move after the opening.
GameSetup gameSpec(const MatchOptions &o, const OpeningBook &book, int game)
{
    GameSetup setup = o.base;
    setup.size = book.size;
    setup.opening = openingOf(book, game);
    setup.boardStart = true;
    setup.chatter = false;
    // Compares engine 1's colour with the colour due to move after the opening. If white is to
    // move, engine 1 gets seat 0 in the odd games, where it is white.
    const bool engine1First = engine1Colour(game) == colourOfStone(static_cast<int>(setup.opening.size()));
    for (int seat = 0; seat < 2; ++seat) {
        // Seat 0 goes to engine 1 exactly when engine1First holds, and seat 1 gets the other.
        // `engine` counts from 0 to index the commands, while setup.number counts from 1.
        const int engine = (seat == 0) == engine1First ? 0 : 1;
        setup.command[seat] = o.base.command[engine];
        setup.number[seat] = engine + 1;
    }
    return setup;
}

constexpr int kNotPlayed = 2;  // an outcome no game ends with

// What the summary counts of one game: all a shard passes on to the merge.
struct GameTally {
    int outcome = kNotPlayed;  // as outcomeForEngine1
    int faultEngine = 0;       // the engine whose fault lost the game, 0 none
    int fault = kFaultNone;    // FaultKind
    SeatStats stats[2];        // [engine - 1]
};

// Running totals of the counted games. They change only through count, which during a match runs
// under Shared's lock.
struct Tally {
    MatchScore score;                   // engine 1's
    PairCounts pairs;                   // engine 1's, whole pairs only
    std::vector<GameTally> games;       // [game]; outcome kNotPlayed until played
    int faults[2][kFaultKinds] = {};    // [engine - 1][kind]
    SeatStats stats[2];                 // [engine - 1]
    int played = 0;
    int totalFaults = 0;
};

// The sequential test's state: the ratio after the last whole pair until
// it leaves the bounds, then the verdict and the ratio that gave it.
struct Sprt {
    SprtBounds bounds;
    double llr = 0;
    int verdict = 0;        // +1 H1 accepted, -1 H0 accepted, 0 none yet
    int decidedPairs = 0;   // the pairs the verdict was reached on
};

// +1 engine 1 won, 0 a draw, -1 engine 1 lost.
int outcomeForEngine1(const GameSetup &setup, const GameRecord &g)
{
    if (g.winnerSeat < 0)
        return 0;
    return setup.number[g.winnerSeat] == 1 ? 1 : -1;
}

// Turns a record kept by seat into one kept by engine, because an engine's seat changes from game
// to game and totals by seat would mix the two.
GameTally tallyOf(const GameSetup &setup, const GameRecord &g)
{
    GameTally r;
    r.outcome = outcomeForEngine1(setup, g);
    if (g.end == kEndFault) {
        // The engine at fault lost, so it sits opposite the winner. This needs a winner seat of 0
        // or 1 whenever a game ends by fault.
        r.faultEngine = setup.number[1 - g.winnerSeat];
        r.fault = g.fault;
    }
    for (int seat = 0; seat < 2; ++seat)
        r.stats[setup.number[seat] - 1] = g.stats[seat];
    return r;
}

// Counts a finished game; true when it completes its pair, whichever of
// the two games ends last.
bool count(Tally &t, int game, const GameTally &r)
{
    (r.outcome > 0 ? t.score.wins : r.outcome < 0 ? t.score.losses : t.score.draws)++;
    // Stored before the partner is looked up, so that whichever game of the pair is counted second
    // finds the first one here.
    t.games[game] = r;
    // Flipping the lowest bit pairs 6 with 7 and 7 with 6.
    const int partner = game ^ 1;
    // With an odd number of games the last has no partner: of 5 games, game 4 looks for game 5,
    // which is outside the table, and its pair stays uncounted.
    const bool pairDone = partner < static_cast<int>(t.games.size()) && t.games[partner].outcome != kNotPlayed;
    if (pairDone)
        addPair(t.pairs, r.outcome, t.games[partner].outcome);
    if (r.faultEngine != 0) {
        t.faults[r.faultEngine - 1][r.fault]++;
        t.totalFaults++;
    }
    for (int engine = 0; engine < 2; ++engine)
        addStats(t.stats[engine], r.stats[engine]);
    t.played++;
    return pairDone;
}

void updateSprt(Sprt &test, const MatchOptions &o, const PairCounts &pairs)
{
    // A verdict is final. Games still running on other threads are counted in the score later, but
    // they no longer move the ratio or the verdict.
    if (test.verdict != 0)
        return;
    test.llr = pairLlr(pairs, o.elo0, o.elo1);
    if (test.llr >= test.bounds.upper)
        test.verdict = 1;
    else if (test.llr <= test.bounds.lower)
        test.verdict = -1;
    if (test.verdict != 0)
        test.decidedPairs = pairTotal(pairs);
}

std::string scoreText(const MatchScore &m)
{
    char buf[96];
    const int n = m.wins + m.draws + m.losses;
    // A draw is worth half a point: 10 wins, 4 draws and 6 losses print as "12.0 of 20 (60.0%)".
    // With no games the percentage is 0 rather than a division by zero.
    std::snprintf(buf, sizeof buf, "%.1f of %d (%.1f%%)", m.wins + 0.5 * m.draws, n,
                  n ? 100.0 * (m.wins + 0.5 * m.draws) / n : 0.0);
    return buf;
}

// One piskvork record: the header, then "x,y,ms" per stone with x and y
// counted from 1 (the opening's stones at 0 ms), then the commands of
// black's and white's engines and the result. CR LF lines, as piskvork
// writes them.
bool writeRecord(const std::string &path, const GameSetup &setup, const GameRecord &g)
{
    // Binary mode keeps the library from translating the line ends written out below.
    std::ofstream out(path, std::ios::binary);
    out << "Piskvorky " << setup.size << "x" << setup.size << ", 11:11, 0\r\n";
    for (const PlayedMove &m : g.moves)
        out << m.cell.x + 1 << "," << m.cell.y + 1 << "," << m.ms << "\r\n";
    // Seat 0 makes the first move after the opening, so it is black when the first stone past the
    // opening is a black one.
    const int blackSeat = colourOfStone(g.openingStones) == kBlack ? 0 : 1;
    out << setup.command[blackSeat] << "\r\n" << setup.command[1 - blackSeat] << "\r\n";
    out << "result: " << resultText(setup, g) << "\r\n";
    return static_cast<bool>(out);
}

// One instance is shared by all the workers. The options and the book are only read during the
// match, so they need no lock.
struct Shared {
    const MatchOptions *options = nullptr;
    const OpeningBook *book = nullptr;
    std::mutex lock;  // guards everything below and the output
    int next = 0;     // the next game to start
    int share = 0;    // the games of the schedule this run plays
    Tally tally;
    Sprt sprt;
    bool progressOnTerminal = false;
    bool recordFailed = false;
};

std::string llrText(double llr)
{
    char buf[32];
    // Values that would round to zero are replaced by 0.0: -0.003 prints as "0.00".
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(llr) < 0.005 ? 0.0 : llr);  // not "-0.00"
    return buf;
}

// The caller must hold the lock, or already have joined the workers, because this reads the tally.
void showProgress(Shared &s)
{
    const Tally &t = s.tally;
    // On a terminal the line is redrawn in place after "\r", with spaces at the end to cover what
    // a longer line left behind; elsewhere each report is a line of its own. The temporary strings
    // behind the c_str calls live until the whole fprintf call is done.
    std::fprintf(stderr, "%sgames %d/%d: engine 1 +%d =%d -%d, score %s, faults %d%s%s", s.progressOnTerminal ? "\r" : "",
                 t.played, s.share, t.score.wins, t.score.draws, t.score.losses, scoreText(t.score).c_str(),
                 t.totalFaults, s.options->sprt ? (", llr " + llrText(s.sprt.llr)).c_str() : "",
                 s.progressOnTerminal ? "   " : "\n");
    std::fflush(stderr);
}

// Called by a worker once its game is over. Everything after the record file happens under the
// lock, so the lines of two games never mix on the output.
void finishGame(Shared &s, int game, const GameSetup &setup, const GameRecord &g)
{
    bool recorded = true;
    // Written before the lock is taken, so slow file work does not hold up the other workers. The
    // game number in the name keeps threads from writing to the same file: game 6 goes to
    // game-0007.psq.
    if (!s.options->recordsDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/game-%04d.psq", game + 1);
        recorded = writeRecord(s.options->recordsDir + name, setup, g);
    }
    std::lock_guard<std::mutex> guard(s.lock);
    // count stands first because it must run for each game, whatever the options say. A shard sees
    // only some of the pairs, so it leaves the test to the merge.
    if (count(s.tally, game, tallyOf(setup, g)) && s.options->sprt && s.options->shardCount == 1)
        updateSprt(s.sprt, *s.options, s.tally.pairs);
    // The message appears once per match, however many records fail; the flag also makes runMatch
    // return 1.
    if (!recorded && !s.recordFailed) {
        s.recordFailed = true;
        std::fprintf(stderr, "%sostrel-referee: cannot write records in %s\n", s.progressOnTerminal ? "\n" : "",
                     s.options->recordsDir.c_str());
    }
    if (!s.options->quiet) {
        // Wipes the progress line, so that the game's report does not start on top of it.
        if (s.progressOnTerminal)
            std::fprintf(stderr, "\r\033[K");
        std::printf("game %d: opening %d, engine 1 %s: %s, %zu moves\n", game + 1,
                    static_cast<int>((game / 2) % s.book->openings.size()) + 1,
                    engine1Colour(game) == kBlack ? "black" : "white", resultText(setup, g).c_str(),
                    g.moves.size() - static_cast<size_t>(g.openingStones));
        for (int engine = 1; engine <= 2; ++engine) {
            // The report lists engines in fixed order, while the statistics are stored by seat, so
            // the seat is looked up for each game.
            const int seat = setup.number[0] == engine ? 0 : 1;
            std::printf("  engine %d: %s\n", engine, statsText(setup.clock, g.stats[seat]).c_str());
        }
        // stdout may be buffered; flushing it here puts the game's lines out before the progress
        // line that follows on stderr.
        std::fflush(stdout);
    }
    showProgress(s);
}

// A shard plays whole pairs, dealt round: pair p to shard p % N.
bool inShard(const MatchOptions &o, int game)
{
    // With 3 shards, games 0 and 1 go to index 0, 2 and 3 to index 1, 4 and 5 to index 2, and 6
    // and 7 to index 0 again. shardIndex counts from 0.
    return (game / 2) % o.shardCount == o.shardIndex;
}

// The next game to start, or -1 for none. Once the test has decided, only
// the second game of a pair already started is, so that no pair is left
// half played.
int takeGame(Shared &s)
{
    std::lock_guard<std::mutex> guard(s.lock);
    const MatchOptions &o = *s.options;
    // Steps over the games that belong to other shards; they stay kNotPlayed in this run's tally.
    while (s.next < o.games && !inShard(o, s.next))
        s.next++;
    // An odd `next` means its even partner has been handed out already, so that game may still
    // start. At an even one `next` is left as it is, and every later call also gets -1.
    if (s.next >= o.games || (s.sprt.verdict != 0 && s.next % 2 == 0))
        return -1;
    return s.next++;
}

void worker(Shared &s)
{
    // The game is played without the lock; only taking a number and reporting the result hold it,
    // so the games run side by side.
    for (int game; (game = takeGame(s)) >= 0;) {
        const GameSetup setup = gameSpec(*s.options, *s.book, game);
        const GameRecord g = playGame(setup);
        finishGame(s, game, setup, g);
    }
}

std::string clockText(const TimeControl &c)
{
    std::string s;
    if (c.turnMs > 0)
        s += ", turn " + std::to_string(c.turnMs) + " ms";
    if (c.matchMs > 0)
        s += ", game " + std::to_string(c.matchMs) + " ms";
    // The grace applies only to a turn or game limit. With neither set, the timeout is shown
    // instead, as the time after which a silent engine counts as hung.
    if (c.turnMs > 0 || c.matchMs > 0)
        s += " (grace " + std::to_string(c.graceMs) + " ms)";
    else
        s += ", no clock (a reply is a hang after " + std::to_string(c.timeoutMs) + " ms)";
    if (c.tournament)
        s += ", paused between moves" +
             (c.memory > 0 ? ", USS within " + std::to_string(c.memory) + " bytes" : std::string());
    return s;
}

void printElo(const char *what, const EloEstimate &e)
{
    std::printf("%s: %s, 95%% interval %s to %s\n", what, eloText(e.elo).c_str(), eloText(e.low).c_str(),
                eloText(e.high).c_str());
}

void printPairs(const Tally &t)
{
    const PairCounts &p = t.pairs;
    // The index into count is twice the points engine 1 took from the pair: a win and a draw make
    // 1.5 points and land in count[3].
    std::printf("pairs: %d (points 0: %d, 0.5: %d, 1: %d, 1.5: %d, 2: %d)\n", pairTotal(p), p.count[0], p.count[1],
                p.count[2], p.count[3], p.count[4]);
    // No estimate is printed until at least one whole pair has been counted.
    if (pairTotal(p) > 0)
        printElo("pair elo", estimatePairElo(p));
}

void printSprt(const MatchOptions &o, const Sprt &test, int played)
{
    std::printf("sprt: elo0 %g, elo1 %g, alpha %g, beta %g, model pentanomial\n", o.elo0, o.elo1, o.alpha, o.beta);
    std::printf("llr: %s (bounds %.2f, %.2f): ", llrText(test.llr).c_str(), test.bounds.lower, test.bounds.upper);
    if (test.verdict != 0)
        std::printf("%s accepted after %d pairs\n", test.verdict > 0 ? "H1" : "H0", test.decidedPairs);
    else
        std::printf("no decision after %d games\n", played);
}

// Serves both a live match and a merge. From the book it uses only the board size and the number
// of openings, which is all a merge can supply.
void printSummary(const MatchOptions &o, const OpeningBook &book, const Tally &t, const Sprt &test)
{
    std::printf("match: %d games, %zu openings from %s, %dx%d%s\n", t.played, book.openings.size(),
                o.openingsPath.c_str(), book.size, book.size, clockText(o.base.clock).c_str());
    std::printf("engine 1: %s\nengine 2: %s\n", o.base.command[0].c_str(), o.base.command[1].c_str());
    std::printf("engine 1: %d wins, %d draws, %d losses\n", t.score.wins, t.score.draws, t.score.losses);
    std::printf("score: %s\n", scoreText(t.score).c_str());
    if (t.played > 0)
        printElo("elo", estimateElo(t.score));
    printPairs(t);
    // A shard never runs the test, so it prints the settings and leaves the ratio and the verdict
    // to the merge.
    if (o.sprt && o.shardCount > 1)
        std::printf("sprt: elo0 %g, elo1 %g, alpha %g, beta %g, decided when the shards are merged\n", o.elo0,
                    o.elo1, o.alpha, o.beta);
    else if (o.sprt)
        printSprt(o, test, t.played);
    std::printf("faults: %d (each lost the game for the engine at fault)\n", t.totalFaults);
    for (int engine = 0; engine < 2; ++engine) {
        std::printf("  engine %d:", engine + 1);
        // Starts at kFaultCrash, which leaves kFaultNone out; the last kind ends the line where
        // the others put a comma.
        for (int kind = kFaultCrash; kind < kFaultKinds; ++kind)
            std::printf(" %s %d%s", faultName(static_cast<FaultKind>(kind)), t.faults[engine][kind],
                        kind + 1 < kFaultKinds ? "," : "\n");
    }
    std::printf("times and memory:\n");
    for (int engine = 0; engine < 2; ++engine)
        std::printf("  engine %d: %s\n", engine + 1, statsText(o.base.clock, t.stats[engine]).c_str());
}

// ---------------------------------------------------------------------------
// Shards and their merge

// A shard's summary ends with lines the merge reads back: the schedule and
// settings, which every shard of one match shares, and one line per game
// with all the summary counts of it.
void printShard(const MatchOptions &o, const OpeningBook &book, const Tally &t)
{
    const TimeControl &c = o.base.clock;
    std::printf("shard %d/%d of %d games; the lines below are for ostrel-referee --merge\n", o.shardIndex + 1,
                o.shardCount, o.games);
    // readShard and matchOf read these fields back in this order, so a change here needs the same
    // change there. The path comes last because it may contain spaces.
    std::printf("merge-match %d %d %d %d %zu %d %d %d %d %d %d %lld %d %s\n", o.shardIndex + 1, o.shardCount,
                o.games, book.size, book.openings.size(), o.base.maxMoves, o.base.rule, c.turnMs, c.matchMs, c.graceMs,
                c.timeoutMs, c.memory, c.tournament ? 1 : 0, o.openingsPath.c_str());
    // 17 significant digits bring a double back exactly, so the merge tests with the same bounds.
    // Equal settings also give equal text, which the merge relies on when it compares shards.
    std::printf("merge-sprt %d %.17g %.17g %.17g %.17g\n", o.sprt ? 1 : 0, o.elo0, o.elo1, o.alpha, o.beta);
    for (int engine = 0; engine < 2; ++engine)
        std::printf("merge-engine %d %s\n", engine + 1, o.base.command[engine].c_str());
    for (size_t game = 0; game < t.games.size(); ++game) {
        const GameTally &g = t.games[game];
        // Leaves out the games of other shards, and any game this run did not play.
        if (g.outcome == kNotPlayed)
            continue;
        std::printf("merge-game %zu %d %d %d", game, g.outcome, g.faultEngine, g.fault);
        for (const SeatStats &e : g.stats)
            std::printf(" %d %d %d %lld %lld %lld", e.moves, e.longestMs, e.overLimit, e.leastLeftMs, e.peakUss,
                        e.peakResident);
        std::printf("\n");
    }
}

// One shard's summary as the merge reads it.
struct ShardFile {
    std::string path;
    // As printed in the file, so index runs from 1 to count.
    int index = 0, count = 0;
    std::string settings;  // the merge-match line less the shard's number, and
                           // the merge-sprt and merge-engine lines
    std::string matchLine, sprtLine;
    std::string command[2];
    std::vector<std::pair<int, GameTally>> games;
};

bool readGameLine(std::istringstream &in, int &game, GameTally &g)
{
    in >> game >> g.outcome >> g.faultEngine >> g.fault;
    for (SeatStats &e : g.stats)
        in >> e.moves >> e.longestMs >> e.overLimit >> e.leastLeftMs >> e.peakUss >> e.peakResident;
    // These checks guard the array indexes in count: faultEngine and fault select a counter there.
    // An outcome of 2 is refused, so a file cannot pass off a game as kNotPlayed, and a fault must
    // come with an engine and an engine with a fault.
    return in && game >= 0 && g.outcome >= -1 && g.outcome <= 1 && g.faultEngine >= 0 && g.faultEngine <= 2 &&
           g.fault >= kFaultNone && g.fault < kFaultKinds && (g.faultEngine == 0) == (g.fault == kFaultNone);
}

// Empty string on success, otherwise what is wrong with the file.
std::string readShard(const std::string &path, ShardFile &f)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path + ": " + std::strerror(errno);
    f.path = path;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t space = line.find(' ');
        // The first word is the key. Lines with other keys, such as the readable summary printed
        // above the merge lines, are passed over, so the shard's whole output can be given as it
        // is.
        const std::string key = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream fields(rest);
        if (key == "merge-match") {
            fields >> f.index >> f.count;
            if (!fields || f.count < 1 || f.index < 1 || f.index > f.count)
                return path + " line " + std::to_string(number) + ": a bad shard number";
            // Takes what is left after the shard's index and count. The index differs between
            // shards and must stay out of the settings; the count is compared separately in
            // runMerge.
            std::getline(fields, f.matchLine);
            f.settings += f.matchLine + "\n";
        } else if (key == "merge-sprt") {
            f.sprtLine = rest;
            f.settings += line + "\n";
        } else if (key == "merge-engine" && (rest.rfind("1 ", 0) == 0 || rest.rfind("2 ", 0) == 0)) {
            // Maps "1" and "2" to slots 0 and 1. The rest of the line is kept whole, since a
            // command may contain spaces.
            f.command[rest[0] - '1'] = rest.substr(2);
            f.settings += line + "\n";
        } else if (key == "merge-game") {
            int game = 0;
            GameTally g;
            if (!readGameLine(fields, game, g))
                return path + " line " + std::to_string(number) + ": a bad game line";
            f.games.emplace_back(game, g);
        }
    }
    // count is still 0 when no merge-match line was found, so an ordinary summary or an unrelated
    // file is refused here.
    if (f.count == 0 || f.sprtLine.empty())
        return path + " is not a shard's summary (ostrel-referee --match with --shard)";
    return "";
}

// The match the shards share, from the first shard's lines.
std::string matchOf(const ShardFile &f, MatchOptions &o, OpeningBook &book)
{
    std::istringstream match(f.matchLine), sprt(f.sprtLine);
    TimeControl &c = o.base.clock;
    size_t openings = 0;
    int tournament = 0, sprtOn = 0;
    // Same order as printShard writes them, after the two shard numbers readShard has already
    // taken off.
    match >> o.games >> book.size >> openings >> o.base.maxMoves >> o.base.rule >> c.turnMs >> c.matchMs >> c.graceMs >> c.timeoutMs >> c.memory >>
        tournament;
    sprt >> sprtOn >> o.elo0 >> o.elo1 >> o.alpha >> o.beta;
    if (!match || !sprt || o.games < 1 || openings < 1)
        return f.path + ": bad merge-match or merge-sprt line";
    // The remainder is the path, led by the one space that separated it. Only that space is
    // removed, so any others in the path survive.
    std::getline(match, o.openingsPath);
    if (!o.openingsPath.empty() && o.openingsPath[0] == ' ')
        o.openingsPath.erase(0, 1);
    c.tournament = tournament != 0;
    o.sprt = sprtOn != 0;
    o.base.command[0] = f.command[0];
    o.base.command[1] = f.command[1];
    // The shards pass on only how many openings there were, so empty ones stand in to give the
    // summary its number.
    book.openings.assign(openings, std::vector<Cell>());
    return "";
}

}  // namespace

int runMerge(const std::vector<std::string> &paths)
{
    // Needs at least one path: the first shard supplies the match that the others are compared
    // with.
    std::vector<ShardFile> shards(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string why = readShard(paths[i], shards[i]);
        if (!why.empty()) {
            std::fprintf(stderr, "ostrel-referee: %s\n", why.c_str());
            return 2;
        }
    }
    MatchOptions o;
    OpeningBook book;
    const std::string why = matchOf(shards[0], o, book);
    if (!why.empty()) {
        std::fprintf(stderr, "ostrel-referee: %s\n", why.c_str());
        return 2;
    }
    std::vector<bool> seen(static_cast<size_t>(shards[0].count), false);
    std::vector<GameTally> games(static_cast<size_t>(o.games));
    for (const ShardFile &f : shards) {
        // The count is compared before the index is used. readShard keeps index within 1 to count,
        // so equal counts keep it inside `seen`.
        if (f.settings != shards[0].settings || f.count != shards[0].count) {
            std::fprintf(stderr, "ostrel-referee: %s and %s are shards of different matches\n", shards[0].path.c_str(),
                         f.path.c_str());
            return 2;
        }
        if (seen[f.index - 1]) {
            std::fprintf(stderr, "ostrel-referee: shard %d/%d given twice\n", f.index, f.count);
            return 2;
        }
        seen[f.index - 1] = true;
        // Game numbers past the schedule are dropped, because readGameLine checks only that they
        // are not negative.
        for (const auto &g : f.games)
            if (g.first < o.games)
                games[g.first] = g.second;
    }
    for (size_t k = 0; k < seen.size(); ++k)
        if (!seen[k]) {
            std::fprintf(stderr, "ostrel-referee: shard %zu/%zu is missing\n", k + 1, seen.size());
            return 2;
        }
    // The games counted in the schedule's order, as one run playing a game
    // at a time counts them: once the test decides, no new pair is counted.
    Tally t;
    // Starts with every game unplayed instead of using `games` directly. count takes a partner
    // found in the table as already counted, so a full table would complete each pair twice.
    t.games.assign(games.size(), GameTally{});
    Sprt test;
    test.bounds = sprtBounds(o.alpha, o.beta);
    int played = 0;
    // If the test decides on the pair of games 10 and 11, the loop ends at game 12. Games after
    // that stay in `games` but out of the score.
    for (int game = 0; game < o.games && !(test.verdict != 0 && game % 2 == 0); ++game) {
        // Reached only for games that are to be counted, so a gap after the decision is no error.
        if (games[game].outcome == kNotPlayed) {
            std::fprintf(stderr, "ostrel-referee: game %d is in no shard's summary\n", game + 1);
            return 2;
        }
        if (count(t, game, games[game]) && o.sprt)
            updateSprt(test, o, t.pairs);
    }
    // Counts every game the shards played, including those after the decision; the difference from
    // t.played is printed as not counted.
    for (const GameTally &g : games)
        played += g.outcome != kNotPlayed;
    printSummary(o, book, t, test);
    std::printf("merged: %zu shards, %d games played, %d not counted (after the test's decision)\n", shards.size(),
                played, played - t.played);
    return t.totalFaults > 0 ? 1 : 0;
}

std::string readOpenings(const std::string &path, int sizeOption, OpeningBook &book)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path + ": " + std::strerror(errno);
    book = OpeningBook{};
    int fileSize = 0;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::string text = withoutComment(raw);
        const std::string where = path + " line " + std::to_string(number) + ": ";
        std::string value;
        if (text.empty())
            continue;
        if (sizeHeader(text, value)) {
            // fileSize is 0 until a header has been read, and parseSide accepts nothing below 5,
            // so any other value means a second header.
            if (!book.openings.empty() || fileSize != 0)
                return where + "the size must come once, before the openings";
            if (!parseSide(value, fileSize))
                return where + "the size must be a board side from 5 to 20";
            // A sizeOption of 0 means no size was asked for, and the file's own size stands.
            if (sizeOption != 0 && sizeOption != fileSize)
                return where + "size " + value + " disagrees with --size " + std::to_string(sizeOption);
            continue;
        }
        // The file's header comes first, then the option, then 15. Since no header may follow an
        // opening, the size is the same for all of them.
        const int size = fileSize ? fileSize : sizeOption ? sizeOption : 15;
        std::vector<Cell> opening;
        const std::string why = readOpening(text, size, opening);
        if (!why.empty())
            return where + why;
        book.size = size;
        book.openings.push_back(opening);
    }
    // getline ends the loop on a read error just as at the end of the file; bad() tells the two
    // apart, so a book cut short is not taken as complete.
    if (in.bad())
        return "cannot read " + path;
    if (book.openings.empty())
        return path + " has no openings";
    return "";
}

int runMatch(const MatchOptions &o, const OpeningBook &book)
{
    // A directory that is already there is fine. mkdir makes only the last part of the path, so
    // its parent must exist.
    if (!o.recordsDir.empty() && mkdir(o.recordsDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "ostrel-referee: cannot make %s: %s\n", o.recordsDir.c_str(), std::strerror(errno));
        return 2;
    }
    Shared s;
    s.options = &o;
    s.book = &book;
    s.progressOnTerminal = isatty(STDERR_FILENO);
    s.tally.games.assign(static_cast<size_t>(o.games), GameTally{});
    // Counts this run's own games, the total that the progress line shows.
    for (int game = 0; game < o.games; ++game)
        s.share += inShard(o, game);
    s.sprt.bounds = sprtBounds(o.alpha, o.beta);
    // More threads than games would have nothing to do.
    const int threads = o.concurrency < o.games ? o.concurrency : o.games;
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: a concurrency of 4 makes three new
    // threads. std::ref is needed since std::thread copies its arguments and Shared holds a mutex,
    // which cannot be copied.
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(worker, std::ref(s));
    worker(s);
    // After the joins no other thread touches the tally, so the summary reads it without the lock.
    for (std::thread &t : pool)
        t.join();
    if (s.progressOnTerminal)
        std::fprintf(stderr, "\n");
    printSummary(o, book, s.tally, s.sprt);
    if (o.shardCount > 1)
        printShard(o, book, s.tally);
    // 1 means the match ran but had a fault or lost a record; 2 is returned above when it could
    // not start.
    return s.tally.totalFaults > 0 || s.recordFailed ? 1 : 0;
}

// One refereed game: requests, replies, clocks and the result.
#include "refereeGame.h"

#include <cstdio>
#include <cstring>

#include "engineProcess.h"

namespace {

using Ms = std::chrono::milliseconds;

// After END an engine gets this long to exit before it is killed.
constexpr int kExitGraceMs = 2000;

struct Seat {
    EngineProcess process;
    int colour = kBlack;
    bool started = false;          // has had its first move request
    bool hung = false;             // not worth sending END to or waiting for
    long long timeLeftMs = 0;      // on the match clock; may dip into the grace
};

struct Fault {
    FaultKind kind = kFaultNone;
    std::string why;
};

// Engine output is shown back to the user, so keep it short and printable.
std::string shown(const std::string &s, size_t limit = 60)
{
    std::string r;
    for (char c : s)
        r += (c >= 32 && c < 127) ? c : '?';
    if (r.size() > limit)
        r = r.substr(0, limit) + "...";
    return r;
}

bool startsWithWord(const std::string &s, const char *word)
{
    const size_t n = std::strlen(word);
    return s.compare(0, n, word) == 0 && (s.size() == n || s[n] == ' ');
}

long long msSince(EngineClock::time_point t)
{
    return std::chrono::duration_cast<Ms>(EngineClock::now() - t).count();
}

// Why an engine whose pipes closed lost; told more fully once it is reaped.
constexpr const char *kExitedWhy = "exited";

Fault sendRequest(Seat &seat, const std::string &text, EngineClock::time_point deadline)
{
    switch (writeToEngine(seat.process, text, deadline)) {
    case kWritten: return {};
    case kWriteClosed: return {kFaultCrash, kExitedWhy};
    case kWriteTimedOut: seat.hung = true; return {kFaultHang, "stopped reading its input"};
    case kWriteFailed: break;
    }
    return {kFaultCrash, "pipe error: " + engineErrorText(seat.process)};
}

// What a reply that never came is counted as, and how it is told.
struct Wait {
    EngineClock::time_point deadline;
    FaultKind kind;
    std::string why;
};

// Waits for the engine's next real reply, passing its chatter on (or
// dropping it).
Fault awaitReply(Seat &seat, int number, const Wait &wait, bool chatter, std::string &reply)
{
    for (;;) {
        switch (readEngineLine(seat.process, reply, wait.deadline)) {
        case kReadEnded: return {kFaultCrash, kExitedWhy};
        case kReadFailed: return {kFaultCrash, "read error: " + engineErrorText(seat.process)};
        case kReadTimedOut: seat.hung = true; return {wait.kind, wait.why};
        case kReadTooLong: seat.hung = true; return {kFaultIllegal, "reply line too long"};
        case kReadLine: break;
        }
        if (startsWithWord(reply, "MESSAGE") || startsWithWord(reply, "DEBUG")) {
            if (chatter)
                std::fprintf(stderr, "[engine %d] %s\n", number, shown(reply, 500).c_str());
            continue;
        }
        if (startsWithWord(reply, "ERROR") || startsWithWord(reply, "UNKNOWN"))
            return {kFaultIllegal, "answered \"" + shown(reply) + "\""};
        return {};
    }
}

Wait untimedWait(const TimeControl &clock)
{
    return {EngineClock::now() + Ms(clock.timeoutMs), kFaultHang,
            "no reply within " + std::to_string(clock.timeoutMs) + " ms"};
}

// The wait for a move: the nearer of the turn's and the match's limits,
// each with the grace on top, or the plain timeout when no clock is set.
Wait moveWait(const TimeControl &clock, const Seat &seat, EngineClock::time_point start)
{
    const long long turn = clock.turnMs > 0 ? clock.turnMs + clock.graceMs : -1;
    const long long match = clock.matchMs > 0 ? seat.timeLeftMs + clock.graceMs : -1;
    if (turn < 0 && match < 0) {
        Wait w = untimedWait(clock);
        w.deadline = start + Ms(clock.timeoutMs);
        return w;
    }
    if (match < 0 || (turn >= 0 && turn <= match))
        return {start + Ms(turn), kFaultTime,
                "over the turn time: no reply within " + std::to_string(turn) + " ms"};
    return {start + Ms(match), kFaultTime,
            "out of match time: no reply within the " + std::to_string(match) + " ms left"};
}

// Empty string when the move is legal, otherwise why it is not.
std::string checkMove(const ToolBoard &board, const std::string &s, Cell &c)
{
    if (!parseMoveText(s, c.x, c.y))
        return "malformed move \"" + shown(s) + "\"";
    if (c.x >= board.size || c.y >= board.size)
        return "illegal move " + shown(s) + ": off the board";
    if (board.cell[c.x][c.y] != 0)
        return "illegal move " + shown(s) + ": cell occupied";
    return "";
}

void place(GameRecord &g, Cell c, int ms)
{
    g.board.cell[c.x][c.y] = colourOfStone(static_cast<int>(g.moves.size()));
    g.moves.push_back({c, ms});
}

std::string boardRequest(const GameRecord &g, int colour)
{
    std::string s = "BOARD\n";
    for (size_t i = 0; i < g.moves.size(); ++i)
        s += cellText(g.moves[i].cell) + (colourOfStone(static_cast<int>(i)) == colour ? ",1\n" : ",2\n");
    return s + "DONE\n";
}

// The INFO lines a manager sends after START; none when nothing is set.
std::string infoLines(const GameSetup &setup)
{
    const TimeControl &clock = setup.clock;
    std::string s;
    if (setup.rule >= 0)
        s += "INFO rule " + std::to_string(setup.rule) + "\n";
    if (clock.turnMs > 0)
        s += "INFO timeout_turn " + std::to_string(clock.turnMs) + "\n";
    if (clock.matchMs > 0)
        s += "INFO timeout_match " + std::to_string(clock.matchMs) + "\n";
    if (clock.memory > 0)
        s += "INFO max_memory " + std::to_string(clock.memory) + "\n";
    return s;
}

std::string moveRequest(const GameSetup &setup, const GameRecord &g, Seat &me)
{
    std::string request;
    // Below zero when the grace was drawn on: sent as it is, as a
    // tournament does.
    if (setup.clock.matchMs > 0)
        request = "INFO time_left " + std::to_string(me.timeLeftMs) + "\n";
    if (!me.started && setup.boardStart)
        request += boardRequest(g, me.colour);
    else if (!me.started && g.moves.empty())
        request += "BEGIN\n";
    else
        request += "TURN " + cellText(g.moves.back().cell) + "\n";
    me.started = true;
    return request;
}

void lose(GameRecord &g, int seat, const Fault &f)
{
    g.end = kEndFault;
    g.winnerSeat = 1 - seat;
    g.fault = f.kind;
    g.why = f.why;
}

// START to both, then both replies; false with the game's fault set.
bool startBoth(const GameSetup &setup, Seat seats[2], GameRecord &g)
{
    const Wait wait = untimedWait(setup.clock);
    for (int i = 0; i < 2; ++i) {
        const Fault f = sendRequest(seats[i], "START " + std::to_string(setup.size) + "\n", wait.deadline);
        if (f.kind != kFaultNone) {
            lose(g, i, f);
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        std::string reply;
        Fault f = awaitReply(seats[i], setup.number[i], wait, setup.chatter, reply);
        if (f.kind == kFaultNone && reply != "OK")
            f = {kFaultIllegal, "START answered \"" + shown(reply) + "\""};
        if (f.kind == kFaultNone)
            f = sendRequest(seats[i], infoLines(setup), wait.deadline);
        if (f.kind != kFaultNone) {
            lose(g, i, f);
            return false;
        }
        if (setup.clock.tournament)
            pauseEngine(seats[i].process);
    }
    return true;
}

// The most a move may take before the grace: the smaller of the turn time
// and the match time left; LLONG_MAX when neither clock is set.
long long moveLimitMs(const TimeControl &clock, const Seat &seat)
{
    long long limit = LLONG_MAX;
    if (clock.turnMs > 0)
        limit = clock.turnMs;
    if (clock.matchMs > 0 && seat.timeLeftMs < limit)
        limit = seat.timeLeftMs;
    return limit;
}

// The engine's memory after its move, kept for the peaks; over max_memory
// it is a fault when the tournament's hold is on.
Fault checkMemory(const TimeControl &clock, const EngineProcess &process, SeatStats &stats)
{
    EngineMemory m{};
    if (!measureEngineMemory(process, m))
        return {};
    stats.peakUss = m.uss > stats.peakUss ? m.uss : stats.peakUss;
    stats.peakResident = m.resident > stats.peakResident ? m.resident : stats.peakResident;
    if (clock.tournament && clock.memory > 0 && m.uss > clock.memory)
        return {kFaultMemory, "USS " + std::to_string(m.uss) + " bytes over max_memory " + std::to_string(clock.memory)};
    return {};
}

// Charges a move's time to the clock and the stats.
void chargeMove(const TimeControl &clock, Seat &me, SeatStats &stats, long long ms)
{
    if (ms > moveLimitMs(clock, me))
        ++stats.overLimit;
    me.timeLeftMs -= ms;
    ++stats.moves;
    if (ms > stats.longestMs)
        stats.longestMs = static_cast<int>(ms);
    if (clock.matchMs > 0 && me.timeLeftMs < stats.leastLeftMs)
        stats.leastLeftMs = me.timeLeftMs;
}

// One move of `side`: request, reply, clock, memory, legality. False when
// the game ended with it. The clock runs from the request's last byte to
// the reply's line end; writing the request is bounded by the plain
// timeout, since an engine that does not read is hung, not thinking.
bool playMove(const GameSetup &setup, Seat seats[2], int side, GameRecord &g, int &made)
{
    Seat &me = seats[side];
    SeatStats &stats = g.stats[side];
    const TimeControl &clock = setup.clock;
    const std::string request = moveRequest(setup, g, me);
    resumeEngine(me.process);
    Fault f = sendRequest(me, request, untimedWait(clock).deadline);
    const bool written = f.kind == kFaultNone;
    const auto start = EngineClock::now();
    const Wait wait = moveWait(clock, me, start);
    std::string reply;
    if (f.kind == kFaultNone)
        f = awaitReply(me, setup.number[side], wait, setup.chatter, reply);
    const long long ms = msSince(start);
    if (clock.tournament)
        pauseEngine(me.process);
    if (written && f.kind != kFaultCrash)
        chargeMove(clock, me, stats, ms);
    // A line already read may have come in just past the limit.
    if (f.kind == kFaultNone && clock.turnMs > 0 && ms > clock.turnMs + clock.graceMs)
        f = {kFaultTime, "over the turn time: replied after " + std::to_string(ms) + " ms"};
    if (f.kind == kFaultNone && clock.matchMs > 0 && me.timeLeftMs < -clock.graceMs)
        f = {kFaultTime, "out of match time: replied after " + std::to_string(ms) + " ms"};
    const Fault memory = checkMemory(clock, me.process, stats);
    if (f.kind == kFaultNone)
        f = memory;
    Cell c{};
    if (f.kind == kFaultNone) {
        const std::string illegal = checkMove(g.board, reply, c);
        if (!illegal.empty())
            f = {kFaultIllegal, illegal};
    }
    const bool black = colourOfStone(static_cast<int>(g.moves.size())) == kBlack;
    if (f.kind == kFaultNone && black && gameRuleOf(setup.rule) == kGameRenju &&
        renjuForbiddenMove(g.board, c.x, c.y, kBlack))
        f = {kFaultIllegal, "forbidden move under renju: " + cellText(c)};
    if (f.kind != kFaultNone) {
        lose(g, side, f);
        return false;
    }
    place(g, c, static_cast<int>(ms));
    ++made;
    if (winsUnderRule(g.board, c.x, c.y, gameRuleOf(setup.rule), kBlack)) {
        g.end = kEndFive;
        g.winnerSeat = side;
    } else if (static_cast<int>(g.moves.size()) == setup.size * setup.size) {
        g.end = kEndFull;
    } else if (setup.maxMoves > 0 && made >= setup.maxMoves) {
        g.end = kEndMoveLimit;
    } else {
        return true;
    }
    return false;
}

// END (a paused engine resumed to read it), a short grace period, then a
// kill of each engine's whole group: a game must never hang on an engine
// or leave one behind. `exits` gets how each ended.
void finishEngines(Seat seats[2], EngineExit exits[2])
{
    for (int i = 0; i < 2; ++i) {
        Seat &s = seats[i];
        resumeEngine(s.process);
        if (s.process.pid > 0 && !s.hung)
            writeToEngine(s.process, "END\n", EngineClock::now() + Ms(kExitGraceMs));
        closeEngineInput(s.process);
    }
    const auto deadline = EngineClock::now() + Ms(kExitGraceMs);
    for (int i = 0; i < 2; ++i) {
        const long long left = std::chrono::ceil<Ms>(deadline - EngineClock::now()).count();
        exits[i] = reapEngine(seats[i].process, seats[i].hung || left <= 0 ? 0 : static_cast<int>(left));
    }
}

// An engine that went away is told with how it ended, when it was seen:
// its exit status, or the signal that killed it.
void tellExit(GameRecord &g, const EngineExit exits[2])
{
    if (g.end != kEndFault || g.fault != kFaultCrash || g.why != kExitedWhy)
        return;
    const EngineExit &e = exits[1 - g.winnerSeat];
    if (e.exited && e.status >= 0)
        g.why += " with status " + std::to_string(e.status);
    else if (e.exited && e.signal > 0)
        g.why = "killed by signal " + std::to_string(e.signal) + ": " + strsignal(e.signal);
}

}  // namespace

const char *faultName(FaultKind kind)
{
    // [FaultKind]
    static constexpr const char *kNames[kFaultKinds] = {"none", "crash", "hang", "illegal", "time", "memory"};
    return kNames[kind];
}

void addStats(SeatStats &total, const SeatStats &game)
{
    total.moves += game.moves;
    total.overLimit += game.overLimit;
    if (game.longestMs > total.longestMs)
        total.longestMs = game.longestMs;
    if (game.leastLeftMs < total.leastLeftMs)
        total.leastLeftMs = game.leastLeftMs;
    if (game.peakUss > total.peakUss)
        total.peakUss = game.peakUss;
    if (game.peakResident > total.peakResident)
        total.peakResident = game.peakResident;
}

std::string statsText(const TimeControl &clock, const SeatStats &s)
{
    std::string text = std::to_string(s.moves) + " moves, longest " + std::to_string(s.longestMs) + " ms";
    if (clock.turnMs > 0 || clock.matchMs > 0)
        text += ", " + std::to_string(s.overLimit) + " over the limit";
    if (clock.matchMs > 0 && s.leastLeftMs != LLONG_MAX)
        text += ", least time left " + std::to_string(s.leastLeftMs) + " ms";
    char memory[96];
    if (s.peakUss >= 0) {
        std::snprintf(memory, sizeof memory, ", peak USS %.1f MB, peak resident %.1f MB", s.peakUss / 1e6,
                      s.peakResident / 1e6);
        text += memory;
    }
    return text;
}

int colourOfStone(int index)
{
    return index % 2 == 0 ? kBlack : kWhite;
}

std::string cellText(Cell c)
{
    return std::to_string(c.x) + "," + std::to_string(c.y);
}

std::string readOpening(const std::string &text, int size, std::vector<Cell> &opening)
{
    GameRecord g;
    g.board.size = size;
    size_t pos = 0;
    for (;;) {
        pos = text.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        const size_t end = text.find_first_of(" \t", pos);
        const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end;
        Cell c{};
        const std::string why = checkMove(g.board, token, c);
        if (!why.empty())
            return why;
        place(g, c, 0);
        if (makesFive(g.board, c.x, c.y))
            return "the opening already has five in a row";
        if (static_cast<int>(g.moves.size()) == size * size)
            return "the opening fills the board";
    }
    opening.clear();
    for (const PlayedMove &m : g.moves)
        opening.push_back(m.cell);
    return "";
}

GameRecord playGame(const GameSetup &setup, const MoveObserver &onMove)
{
    GameRecord g;
    g.board.size = setup.size;
    for (Cell c : setup.opening)
        place(g, c, 0);
    g.openingStones = static_cast<int>(g.moves.size());

    Seat seats[2];
    for (int i = 0; i < 2; ++i) {
        seats[i].colour = colourOfStone(g.openingStones + i);
        seats[i].timeLeftMs = setup.clock.matchMs;
    }
    bool running = true;
    for (int i = 0; i < 2 && running; ++i)
        if (!spawnEngine(seats[i].process, setup.command[i])) {
            lose(g, i, {kFaultCrash, "could not be started"});
            running = false;
        }
    if (running)
        running = startBoth(setup, seats, g);
    int made = 0;
    for (int side = 0; running; side ^= 1) {
        const size_t before = g.moves.size();
        running = playMove(setup, seats, side, g, made);
        if (onMove && g.moves.size() > before)
            onMove(setup, g, side);
    }
    EngineExit exits[2];
    finishEngines(seats, exits);
    tellExit(g, exits);
    return g;
}

std::string resultText(const GameSetup &setup, const GameRecord &g)
{
    const std::string winner = g.winnerSeat >= 0 ? "engine " + std::to_string(setup.number[g.winnerSeat]) : "";
    switch (g.end) {
    case kEndFive: return winner + " wins (five in a row)";
    case kEndFull: return "draw (board full)";
    case kEndMoveLimit: return "move limit reached";
    case kEndFault: break;
    }
    return "engine " + std::to_string(setup.number[1 - g.winnerSeat]) + " loses (" + g.why + ")";
}

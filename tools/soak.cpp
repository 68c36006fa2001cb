// ostrel-soak: many self-play games between two engine processes, checked
// move by move, to show that nothing drifts over thousands of games.
//
// Each game draws a board size from 5 to 20 and one of the two tournament
// shapes: BEGIN then TURN (freestyle), or a random opening of 0 to 6 stones
// given to each engine as its first BOARD, then TURN. Between moves it
// sometimes takes back one or two moves (TAKEBACK to each engine that has
// the stone, then the engine to move gets an empty BOARD block, which asks
// for a move on the board it has) and sometimes sends RESTART to both, after
// which each engine's next request is a BOARD with the whole position. The
// two processes live across games, so state carried from one game to the
// next shows up as a fault or a changed game.
//
// It counts games, moves, illegal moves, wrong replies to the set-up
// commands, crashes and hangs, and prints the reply times of the move
// requests (median, 99th percentile, maximum). Exit status 0 when every
// fault count is 0, 1 otherwise, 2 for a usage error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engineProcess.h"
#include "gameRules.h"

namespace {

using Clock = EngineClock;

struct Options {
    int games = 100;
    unsigned seed = 1;
    int timeoutMs = 30000;
    int sizeMin = 5;
    int sizeMax = 20;
    bool verbose = false;
    std::string engine;
};

// ---------------------------------------------------------------------------
// Engine processes

using Engine = EngineProcess;

bool sendText(Engine &e, const std::string &text, const Options &o)
{
    return writeToEngine(e, text, Clock::now() + std::chrono::milliseconds(o.timeoutMs)) == kWritten;
}

enum LineResult { kLine, kEnded, kTimedOut };

// A read error counts as the engine's end: either way it is gone.
LineResult readLine(Engine &e, std::string &line, int timeoutMs)
{
    switch (readEngineLine(e, line, Clock::now() + std::chrono::milliseconds(timeoutMs))) {
    case kReadLine: return kLine;
    case kReadTimedOut:
    case kReadTooLong: return kTimedOut;
    case kReadEnded:
    case kReadFailed: break;
    }
    return kEnded;
}

// ---------------------------------------------------------------------------
// Counts

struct Counts {
    long games = 0, moves = 0;
    long illegal = 0, wrongReplies = 0, crashes = 0, hangs = 0;
    long wins = 0, draws = 0, takebacks = 0, restarts = 0;
    long turnShape = 0, boardShape = 0;
    std::vector<double> replyMs;
};

// ---------------------------------------------------------------------------
// One game

struct Move {
    int x, y;
    int colour;  // 1 black, 2 white
};

struct Player {
    Engine *engine;
    int colour;
    size_t known = 0;    // history moves this engine has on its board
    bool fresh = false;  // its next request is a BOARD (first of the BOARD shape, after RESTART)
};

struct Game {
    ToolBoard board;  // 0 empty, 1 black, 2 white
    std::vector<Move> history;

    int &at(int x, int y) { return board.cell[x][y]; }
};

enum Outcome { kGoOn, kFault };

// Sends a set-up command and expects exactly `want` back.
Outcome expectReply(Engine &e, const std::string &cmd, const std::string &want, const Options &o, Counts &c,
                    std::string &why)
{
    if (!sendText(e, cmd + "\n", o)) {
        c.crashes++;
        why = "engine gone before " + cmd;
        return kFault;
    }
    std::string line;
    const LineResult r = readLine(e, line, o.timeoutMs);
    if (r == kEnded) {
        c.crashes++;
        why = "engine ended after " + cmd;
        return kFault;
    }
    if (r == kTimedOut) {
        c.hangs++;
        why = "no reply to " + cmd;
        return kFault;
    }
    if (line != want) {
        c.wrongReplies++;
        why = cmd + " -> " + line + " (want " + want + ")";
        return kFault;
    }
    return kGoOn;
}

std::string cell(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// The request that asks `p` for its next move: BEGIN on an empty board in
// the freestyle shape, TURN with the one move it lacks, otherwise BOARD
// with every move it lacks (after START or RESTART, all of them).
std::string moveRequest(const Player &p, const Game &g, bool boardShape)
{
    const size_t missing = g.history.size() - p.known;
    if (!p.fresh && !boardShape && g.history.empty())
        return "BEGIN\n";
    if (!p.fresh && missing == 1) {
        const Move &m = g.history.back();
        return "TURN " + cell(m.x, m.y) + "\n";
    }
    std::string req = "BOARD\n";
    for (size_t i = p.known; i < g.history.size(); i++) {
        const Move &m = g.history[i];
        req += cell(m.x, m.y) + "," + (m.colour == p.colour ? "1" : "2") + "\n";
    }
    return req + "DONE\n";
}

// Takes back the last `plies` moves from the game and from every engine
// that has them.
Outcome takeBack(Game &g, Player players[2], int plies, const Options &o, Counts &c, std::string &why)
{
    for (int k = 0; k < plies && !g.history.empty(); k++) {
        const Move m = g.history.back();
        const size_t index = g.history.size() - 1;
        for (int i = 0; i < 2; i++) {
            Player &p = players[i];
            if (p.known <= index)
                continue;
            if (expectReply(*p.engine, "TAKEBACK " + cell(m.x, m.y), "OK", o, c, why) != kGoOn)
                return kFault;
            p.known = index;
        }
        g.at(m.x, m.y) = 0;
        g.history.pop_back();
    }
    c.takebacks++;
    return kGoOn;
}

Outcome restartBoth(Player players[2], const Options &o, Counts &c, std::string &why)
{
    for (int i = 0; i < 2; i++) {
        if (expectReply(*players[i].engine, "RESTART", "OK", o, c, why) != kGoOn)
            return kFault;
        players[i].fresh = true;
        players[i].known = 0;
    }
    c.restarts++;
    return kGoOn;
}

// Plays one game; false when an engine faulted (the caller restarts both).
bool playGame(Engine engines[2], std::mt19937 &rng, const Options &o, Counts &c, std::string &why)
{
    Game g;
    g.board.size = o.sizeMin + static_cast<int>(rng() % (o.sizeMax - o.sizeMin + 1));
    const bool boardShape = rng() % 2 == 1;
    (boardShape ? c.boardShape : c.turnShape)++;

    // A random opening for the BOARD shape; black moves first.
    if (boardShape) {
        const int stones = static_cast<int>(rng() % 7);
        for (int k = 0; k < stones; k++) {
            int x, y;
            do {
                x = static_cast<int>(rng() % g.board.size);
                y = static_cast<int>(rng() % g.board.size);
            } while (g.at(x, y) != 0);
            const int colour = k % 2 == 0 ? 1 : 2;
            g.at(x, y) = colour;
            g.history.push_back({x, y, colour});
        }
    }
    const int toMove = g.history.size() % 2 == 0 ? 1 : 2;
    // Alternate which process opens.
    const int first = static_cast<int>(c.games % 2);
    Player players[2] = {{&engines[first], toMove}, {&engines[1 - first], 3 - toMove}};
    for (Player &p : players) {
        if (expectReply(*p.engine, "START " + std::to_string(g.board.size), "OK", o, c, why) != kGoOn)
            return false;
        // In the BOARD shape every engine's first request holds the opening.
        p.fresh = boardShape;
        p.known = 0;
    }

    int mover = 0;
    for (;;) {
        // Now and then: take back one or two moves, or restart both.
        const unsigned event = rng() % 100;
        if (g.history.size() >= 2 && event < 4) {
            const int plies = event < 2 ? 1 : 2;
            if (takeBack(g, players, plies, o, c, why) != kGoOn)
                return false;
            // The side to move is the one whose stone came off last.
            mover = players[0].colour == (g.history.size() % 2 == 0 ? 1 : 2) ? 0 : 1;
        } else if (!g.history.empty() && event < 6) {
            if (restartBoth(players, o, c, why) != kGoOn)
                return false;
        }
        Player &p = players[mover];
        const std::string req = moveRequest(p, g, boardShape);
        const auto t0 = Clock::now();
        if (!sendText(*p.engine, req, o)) {
            c.crashes++;
            why = "engine gone before " + req;
            return false;
        }
        std::string line;
        const LineResult r = readLine(*p.engine, line, o.timeoutMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (r == kEnded) {
            c.crashes++;
            why = "engine ended after " + req;
            return false;
        }
        if (r == kTimedOut) {
            c.hangs++;
            why = "no reply to " + req;
            return false;
        }
        c.replyMs.push_back(ms);
        int x = -1, y = -1;
        if (!parseMoveText(line, x, y) || x >= g.board.size || y >= g.board.size || g.at(x, y) != 0) {
            c.illegal++;
            why = "illegal move " + line + " after " + req;
            return false;
        }
        c.moves++;
        g.at(x, y) = p.colour;
        g.history.push_back({x, y, p.colour});
        p.known = g.history.size();
        p.fresh = false;
        // The other engine learns of the move with its next request.
        if (makesFive(g.board, x, y)) {
            c.wins++;
            break;
        }
        if (g.history.size() == static_cast<size_t>(g.board.size * g.board.size)) {
            c.draws++;
            break;
        }
        mover = 1 - mover;
    }
    c.games++;
    if (o.verbose)
        fprintf(stderr, "game %ld: size %d, %s, %zu stones\n", c.games, g.board.size, boardShape ? "BOARD" : "BEGIN/TURN",
                g.history.size());
    return true;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
    return v[i];
}

int usage()
{
    fprintf(stderr,
            "usage: ostrel-soak [options] ENGINE_CMD\n"
            "Plays self-play games between two processes of ENGINE_CMD (run with\n"
            "/bin/sh -c) and checks every reply.\n"
            "  --games N        games to play (default 100)\n"
            "  --seed N         random seed (default 1)\n"
            "  --timeout-ms N   a reply later than this is a hang (default 30000)\n"
            "  --sizes A-B      board sizes drawn from A..B, 5..20 (default 5-20)\n"
            "  --verbose        one line per game on standard error\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--games" && hasValue)
            o.games = atoi(argv[++i]);
        else if (a == "--seed" && hasValue)
            o.seed = static_cast<unsigned>(strtoul(argv[++i], nullptr, 10));
        else if (a == "--timeout-ms" && hasValue)
            o.timeoutMs = atoi(argv[++i]);
        else if (a == "--sizes" && hasValue) {
            if (sscanf(argv[++i], "%d-%d", &o.sizeMin, &o.sizeMax) != 2)
                return usage();
        } else if (a == "--verbose")
            o.verbose = true;
        else if (a[0] != '-' && o.engine.empty())
            o.engine = a;
        else
            return usage();
    }
    if (o.engine.empty() || o.games < 1 || o.timeoutMs < 1 || o.sizeMin < 5 || o.sizeMax > 20 ||
        o.sizeMin > o.sizeMax)
        return usage();

    prepareEngineHost();
    std::mt19937 rng(o.seed);
    Counts c;
    Engine engines[2];
    const auto t0 = Clock::now();
    long faults = 0;
    while (c.games + faults < o.games) {
        for (Engine &e : engines) {
            if (e.pid >= 0)
                continue;
            std::string line;
            if (!spawnEngine(e, o.engine) || readLine(e, line, o.timeoutMs) != kLine ||
                line.rfind("MESSAGE ", 0) != 0) {
                fprintf(stderr, "ostrel-soak: the engine did not start: %s\n", o.engine.c_str());
                return 1;
            }
        }
        std::string why;
        if (!playGame(engines, rng, o, c, why)) {
            faults++;
            fprintf(stderr, "game %ld: %s\n", c.games + faults, why.c_str());
            reapEngine(engines[0], 0);
            reapEngine(engines[1], 0);
        }
    }
    // Both engines must end cleanly at END.
    for (Engine &e : engines) {
        if (e.pid < 0)
            continue;
        sendText(e, "END\n", o);
        closeEngineInput(e);
        std::string line;
        LineResult r;
        while ((r = readLine(e, line, o.timeoutMs)) == kLine)
            c.wrongReplies++;
        const EngineExit exit = reapEngine(e, r == kEnded ? o.timeoutMs : 0);
        if (!exit.exited)
            c.hangs++;
        else if (exit.status != 0)
            c.crashes++;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    printf("games %ld (BEGIN/TURN %ld, BOARD %ld; %ld won, %ld drawn, %ld stopped by a fault), moves %ld, "
           "takebacks %ld, restarts %ld\n",
           c.games + faults, c.turnShape, c.boardShape, c.wins, c.draws, faults, c.moves, c.takebacks, c.restarts);
    printf("illegal moves %ld, wrong replies %ld, crashes %ld, hangs %ld\n", c.illegal, c.wrongReplies, c.crashes,
           c.hangs);
    printf("reply time ms: median %.2f, p99 %.2f, max %.2f (%zu replies, %.0f s)\n", percentile(c.replyMs, 0.5),
           percentile(c.replyMs, 0.99), c.replyMs.empty() ? 0.0 : *std::max_element(c.replyMs.begin(), c.replyMs.end()),
           c.replyMs.size(), seconds);
    const bool clean = c.illegal == 0 && c.wrongReplies == 0 && c.crashes == 0 && c.hangs == 0;
    return clean ? 0 : 1;
}

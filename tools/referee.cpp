// ostrel-referee: plays one game between two piskvork-protocol engines and
// reports the result. It exists to smoke-test the engine against itself or
// against scripted opponents, so it trusts nothing an engine prints: every
// reply is bounded in time and length and every move is checked.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const int kMaxSide = 20;
const int kEmpty = 0, kBlack = 1, kWhite = 2;
const size_t kMaxLine = 64 * 1024; // a longer "line" means the engine is spewing
const int kExitGraceMs = 2000;

struct Options {
    int size = 15;
    int maxMoves = -1; // -1: size*size, filled in after parsing
    int timeoutMs = 60000;
    bool boardStart = false;
    bool quiet = false;
    std::string opening;
    const char *cmd[2] = {nullptr, nullptr};
};

struct Engine {
    int number = 0; // 1 or 2, as the user sees it
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string pending; // bytes read but not yet split into lines
    int colour = kEmpty;
    bool started = false; // has had its first move request
    bool hung = false;    // not worth sending END to or waiting for
};

struct Move {
    int x, y;
};

struct Game {
    int size = 15;
    int cell[kMaxSide][kMaxSide] = {}; // [y][x]
    Move played[kMaxSide * kMaxSide] = {};
    int count = 0;
};

struct Outcome {
    std::string text;
    int status;
};

// Process groups of the engines, so a Ctrl-C on the referee does not leave
// an engine (or the grandchild a wrapper such as wine started) running.
volatile sig_atomic_t gGroup[2] = {0, 0};

extern "C" void onFatalSignal(int sig)
{
    for (int i = 0; i < 2; ++i)
        if (gGroup[i] > 0)
            kill(-static_cast<pid_t>(gGroup[i]), SIGKILL);
    signal(sig, SIG_DFL);
    raise(sig);
}

void usage(FILE *out)
{
    std::fputs("usage: ostrel-referee [options] ENGINE1_CMD ENGINE2_CMD\n"
               "Plays one game between two piskvork-protocol engines. Each command is\n"
               "one argument, run with /bin/sh -c. Engine 1 moves first.\n"
               "  --size N           board side, 5..20 (default 15)\n"
               "  --max-moves N      stop after N engine moves (default size*size)\n"
               "  --timeout-ms N     time allowed for each reply (default 60000)\n"
               "  --opening \"x,y ...\" stones already played, black first; engine 1\n"
               "                     plays the side to move (needs --board-start)\n"
               "  --board-start      give each engine BOARD with the whole position as\n"
               "                     its first request instead of BEGIN/TURN\n"
               "  --quiet            print only the result line\n"
               "  --help             show this text\n"
               "Exit status: 0 game played cleanly, 1 an engine faulted, 2 usage error.\n",
               out);
}

bool parseInt(const char *s, int lo, int hi, int &out)
{
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Returns -1 to go on, otherwise the exit status to leave with.
int parseArgs(int argc, char **argv, Options &o)
{
    int positional = 0;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool takesValue = a == "--size" || a == "--max-moves" || a == "--timeout-ms" || a == "--opening";
        if (!optionsDone && takesValue && i + 1 >= argc) {
            std::fprintf(stderr, "ostrel-referee: %s needs a value\n", a.c_str());
            return 2;
        }
        bool ok = true;
        if (optionsDone || a.empty() || a[0] != '-') {
            if (positional == 2)
                ok = false;
            else
                o.cmd[positional++] = argv[i];
        } else if (a == "--")
            optionsDone = true;
        else if (a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--size")
            ok = parseInt(argv[++i], 5, kMaxSide, o.size);
        else if (a == "--max-moves")
            ok = parseInt(argv[++i], 1, 1000000, o.maxMoves);
        else if (a == "--timeout-ms")
            ok = parseInt(argv[++i], 1, 86400000, o.timeoutMs);
        else if (a == "--opening")
            o.opening = argv[++i];
        else if (a == "--board-start")
            o.boardStart = true;
        else if (a == "--quiet")
            o.quiet = true;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "ostrel-referee: bad argument near '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    if (positional != 2) {
        usage(stderr);
        return 2;
    }
    if (!o.opening.empty() && !o.boardStart) {
        // BEGIN/TURN cannot describe stones already on the board.
        std::fprintf(stderr, "ostrel-referee: --opening needs --board-start\n");
        return 2;
    }
    if (o.maxMoves < 0)
        o.maxMoves = o.size * o.size;
    return -1;
}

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
    size_t n = std::strlen(word);
    return s.compare(0, n, word) == 0 && (s.size() == n || s[n] == ' ');
}

// Strict "x,y": digits, one comma, digits. Values are capped rather than
// overflowing so a huge number reads as off the board, not as garbage.
bool parseMove(const std::string &s, int &x, int &y)
{
    int *target = &x;
    x = y = 0;
    size_t digits = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            *target = *target >= 100000 ? 100000 : *target * 10 + (c - '0');
            ++digits;
        } else if (c == ',' && target == &x && digits > 0) {
            target = &y;
            digits = 0;
        } else {
            return false;
        }
    }
    return target == &y && digits > 0;
}

// Empty string when the move is legal, otherwise why it is not.
std::string checkMove(const Game &g, const std::string &s, Move &m)
{
    if (!parseMove(s, m.x, m.y))
        return "malformed move \"" + shown(s) + "\"";
    if (m.x >= g.size || m.y >= g.size)
        return "illegal move " + shown(s) + ": off the board";
    if (g.cell[m.y][m.x] != kEmpty)
        return "illegal move " + shown(s) + ": cell occupied";
    return "";
}

void place(Game &g, Move m, int colour)
{
    g.cell[m.y][m.x] = colour;
    g.played[g.count++] = m;
}

int colourOfStone(int index)
{
    return index % 2 == 0 ? kBlack : kWhite;
}

bool makesFive(const Game &g, Move m)
{
    static const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    int c = g.cell[m.y][m.x];
    for (const auto &d : dirs) {
        int run = 1;
        for (int sign = -1; sign <= 1; sign += 2) {
            int x = m.x + sign * d[0], y = m.y + sign * d[1];
            while (x >= 0 && y >= 0 && x < g.size && y < g.size && g.cell[y][x] == c) {
                ++run;
                x += sign * d[0];
                y += sign * d[1];
            }
        }
        if (run >= 5)
            return true;
    }
    return false;
}

void printBoard(const Game &g)
{
    std::printf("   ");
    for (int x = 0; x < g.size; ++x)
        std::printf("%2d ", x);
    std::printf("\n");
    const Move *last = g.count > 0 ? &g.played[g.count - 1] : nullptr;
    for (int y = 0; y < g.size; ++y) {
        std::printf("%2d ", y);
        for (int x = 0; x < g.size; ++x) {
            char ch = ".XO"[g.cell[y][x]];
            bool isLast = last && last->x == x && last->y == y;
            std::printf(isLast ? "[%c]" : " %c ", ch);
        }
        std::printf("\n");
    }
}

// Returns an error text, empty when the opening was placed.
std::string placeOpening(Game &g, const std::string &text)
{
    size_t pos = 0;
    while (true) {
        pos = text.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        size_t end = text.find_first_of(" \t", pos);
        std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end;
        Move m;
        std::string why = checkMove(g, token, m);
        if (!why.empty())
            return why;
        place(g, m, colourOfStone(g.count));
        if (makesFive(g, m))
            return "the opening already has five in a row";
        if (g.count == g.size * g.size)
            return "the opening fills the board";
    }
    return "";
}

void setCloseOnExec(int fd)
{
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// A referee started with a closed stdin/stdout would otherwise hand fd 0 or 1
// out to a pipe, and the dup2 in the child would silently go wrong.
void reserveStandardFds()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) < 0)
            std::exit(2);
}

bool spawnEngine(Engine &e, const char *cmd)
{
    int in[2], out[2];
    if (pipe(in) != 0)
        return false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    for (int fd : {in[0], in[1], out[0], out[1]})
        setCloseOnExec(fd);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // Ignored signals survive exec; the engine deserves normal SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl("/bin/sh", "sh", "-c", cmd, static_cast<char *>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid); // also in the parent, so a kill right away finds the group
    close(in[0]);
    close(out[1]);
    e.pid = pid;
    e.toEngine = in[1];
    e.fromEngine = out[0];
    gGroup[e.number - 1] = pid;
    return true;
}

bool sendText(Engine &e, const std::string &text)
{
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(e.toEngine, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

enum ReadResult { kGotLine, kClosed, kTimedOut, kTooLong };

ReadResult readLine(Engine &e, Clock::time_point deadline, std::string &line)
{
    for (;;) {
        size_t nl = e.pending.find('\n');
        if (nl != std::string::npos) {
            line = e.pending.substr(0, nl);
            e.pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return kGotLine;
        }
        if (e.pending.size() > kMaxLine)
            return kTooLong;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return kTimedOut;
        pollfd p = {e.fromEngine, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return kClosed;
        if (r <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(e.fromEngine, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kClosed;
        e.pending.append(buf, static_cast<size_t>(n));
    }
}

// Waits for the engine's next real reply, passing its chatter to stderr.
// Empty string on success, otherwise the engine's fault.
std::string awaitReply(Engine &e, const Options &o, std::string &reply)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(o.timeoutMs);
    for (;;) {
        switch (readLine(e, deadline, reply)) {
        case kClosed:
            return "exited";
        case kTimedOut:
            e.hung = true;
            return "no reply within " + std::to_string(o.timeoutMs) + " ms";
        case kTooLong:
            e.hung = true;
            return "reply line too long";
        case kGotLine:
            break;
        }
        if (startsWithWord(reply, "MESSAGE") || startsWithWord(reply, "DEBUG")) {
            if (!o.quiet)
                std::fprintf(stderr, "[engine %d] %s\n", e.number, shown(reply, 500).c_str());
            continue;
        }
        if (startsWithWord(reply, "ERROR") || startsWithWord(reply, "UNKNOWN"))
            return "answered \"" + shown(reply) + "\"";
        return "";
    }
}

std::string moveText(Move m)
{
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

std::string boardRequest(const Game &g, int colour)
{
    std::string s = "BOARD\n";
    for (int i = 0; i < g.count; ++i)
        s += moveText(g.played[i]) + (colourOfStone(i) == colour ? ",1\n" : ",2\n");
    return s + "DONE\n";
}

Outcome fault(const Engine &e, const std::string &why)
{
    return {"engine " + std::to_string(e.number) + " loses (" + why + ")", 1};
}

Outcome play(Game &g, Engine *engines, const Options &o)
{
    for (int i = 0; i < 2; ++i)
        if (!sendText(engines[i], "START " + std::to_string(g.size) + "\n"))
            return fault(engines[i], "exited");
    for (int i = 0; i < 2; ++i) {
        std::string reply, why = awaitReply(engines[i], o, reply);
        if (!why.empty())
            return fault(engines[i], why);
        if (reply != "OK")
            return fault(engines[i], "START answered \"" + shown(reply) + "\"");
    }
    int made = 0;
    for (int side = 0;; side ^= 1) {
        Engine &me = engines[side];
        std::string request;
        if (!me.started && o.boardStart)
            request = boardRequest(g, me.colour);
        else if (!me.started && g.count == 0)
            request = "BEGIN\n";
        else
            request = "TURN " + moveText(g.played[g.count - 1]) + "\n";
        me.started = true;
        if (!sendText(me, request))
            return fault(me, "exited");
        std::string reply, why = awaitReply(me, o, reply);
        if (!why.empty())
            return fault(me, why);
        Move m;
        why = checkMove(g, reply, m);
        if (!why.empty())
            return fault(me, why);
        place(g, m, me.colour);
        ++made;
        if (!o.quiet) {
            std::printf("move %d: engine %d (%c) %s\n", g.count, me.number, ".XO"[me.colour], moveText(m).c_str());
            printBoard(g);
            std::printf("\n");
            std::fflush(stdout);
        }
        if (makesFive(g, m))
            return {"engine " + std::to_string(me.number) + " wins (five in a row)", 0};
        if (g.count == g.size * g.size)
            return {"draw (board full)", 0};
        if (made >= o.maxMoves)
            return {"move limit reached", 0};
    }
}

bool reapWithin(Engine &e, int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status;
        pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid || (r < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        poll(nullptr, 0, 10);
    }
}

// END, a short grace period, then SIGKILL: the referee must never hang on
// an engine or leave one behind.
void finishEngines(Engine *engines)
{
    for (int i = 0; i < 2; ++i) {
        Engine &e = engines[i];
        if (e.pid > 0 && !e.hung)
            sendText(e, "END\n");
        if (e.toEngine >= 0)
            close(e.toEngine);
        e.toEngine = -1;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(kExitGraceMs);
    for (int i = 0; i < 2; ++i) {
        Engine &e = engines[i];
        if (e.pid <= 0)
            continue;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (e.hung || !reapWithin(e, left > 0 ? static_cast<int>(left) : 0)) {
            // Still alive, so its pid cannot have been reused yet.
            kill(-e.pid, SIGKILL);
            kill(e.pid, SIGKILL);
            while (waitpid(e.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        gGroup[i] = 0;
        e.pid = -1;
        if (e.fromEngine >= 0)
            close(e.fromEngine);
        e.fromEngine = -1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    int early = parseArgs(argc, argv, o);
    if (early >= 0)
        return early;

    Game g;
    g.size = o.size;
    std::string why = placeOpening(g, o.opening);
    if (!why.empty()) {
        std::fprintf(stderr, "ostrel-referee: bad --opening: %s\n", why.c_str());
        return 2;
    }

    reserveStandardFds();
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, onFatalSignal);
    signal(SIGTERM, onFatalSignal);
    signal(SIGHUP, onFatalSignal);

    Engine engines[2];
    for (int i = 0; i < 2; ++i)
        engines[i].number = i + 1;
    engines[0].colour = colourOfStone(g.count);
    engines[1].colour = colourOfStone(g.count + 1);

    if (!o.quiet && g.count > 0) {
        std::printf("opening: %d stones, engine 1 plays %c\n", g.count, ".XO"[engines[0].colour]);
        printBoard(g);
        std::printf("\n");
    }

    Outcome result = {"", 1};
    for (int i = 0; i < 2 && result.text.empty(); ++i)
        if (!spawnEngine(engines[i], o.cmd[i]))
            result = fault(engines[i], "could not be started");
    if (result.text.empty())
        result = play(g, engines, o);
    finishEngines(engines);

    std::printf("result: %s\n", result.text.c_str());
    return result.status;
}

// Ostrel Strong's clock: the time plan for each mix of the manager's
// settings, worked out by hand, and the search keeping to it on a clock the
// test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <vector>
#include <cstring>
#include <string>

#include "protocol.h"
#include "strong/clock.h"
#include "strong/context.h"
#include "strong/position.h"
#include "test_board.h"

namespace {

constexpr int kUnset = kInfoUnset;  // a setting no INFO has given

struct PlanCase {
    const char *name;
    int turnMs, matchMs, timeLeftMs;
    int stones, cells;
    long long softMs, hardMs;
};

// Every limit keeps 30 ms, 5% and the smaller of 40 ms and 30% back.
// Turn limits begin no iteration after 60% of what remains. A match keeps a
// reserve of 3% of the match (at most 1 s) and the same margin back from
// what is left, then shares it over the moves of
// ours a game still lasts: (70 - stones) / 2 on 15 by 15 freestyle,
// (80 - stones) / 2 on 20 by 20, never fewer than 10; the hard limit is four
// shares and at most a fifth of what is left. At 60 ms past the reserve or
// less, and at a negative time_left, only the quick checks run.
const PlanCase kPlanCases[] = {
    // 1000 - 30 - 50 - 40 = 880; 880 * 60 / 100 = 528.
    {"turn only, 1 s", 1000, kUnset, kUnset, 0, 400, 528, 880},
    // 5000 - 30 - 250 - 40 = 4680; 4680 * 0.6 = 2808.
    {"turn only, 5 s", 5000, kUnset, kUnset, 30, 225, 2808, 4680},
    // 100 - 30 - 5 - 30 = 35; 35 * 0.6 = 21.
    {"turn only, 100 ms", 100, kUnset, kUnset, 10, 225, 21, 35},
    // 20 - 30 - 1 - 6 is below zero: nothing left after the margin.
    {"turn shorter than the margin", 20, kUnset, kUnset, 10, 225, 0, 0},
    // 2147483647 - 30 - 107374182 - 40 = 2040109395; * 0.6 = 1224065637.
    {"the largest turn", INT_MAX, kUnset, kUnset, 0, 400, 1224065637, 2040109395},
    // 180000 - 1000 = 179000; - 30 - 8950 - 40 = 169980 over 80 / 2 = 40
    // moves: 4249; 4 shares 16996, under a fifth (33996).
    {"match only, at the start", kUnset, 180000, 180000, 0, 400, 4249, 16996},
    // 20000 - 1000 - 30 - 950 - 40 = 17980 over (70 - 100) / 2, raised to 10
    // moves: 1798; a fifth of what is left, 3596, is less than 4 shares.
    {"match only, late: the floor of 10 moves", kUnset, 180000, 20000, 100, 225, 1798, 3596},
    // 3% of 60 s is past the reserve's cap of 1 s: 59000 - 30 - 2950 - 40 =
    // 55980 over (70 - 10) / 2 = 30 moves: 1866; 4 shares 7464.
    {"match given, no time_left yet: the whole match is left", kUnset, 60000, kUnset, 10, 225, 1866, 7464},
    // 25 cells: a game of 25 stones at most, 12 moves; 9000 - 270 = 8730;
    // - 30 - 436 - 40 = 8224 / 12 = 685; a fifth, 1644.
    {"match on a small board", kUnset, 9000, 9000, 0, 25, 685, 1644},
    // Turn 528 / 880 against match 4249 / 16996: the turn is the smaller.
    {"both, the turn limit binds", 1000, 180000, 180000, 0, 400, 528, 880},
    // Turn 2808 / 4680; match 10000 - 1000 - 30 - 450 - 40 = 8480 over
    // (70 - 40) / 2 = 15 moves: 565, a fifth 1696.
    {"both, the match binds", 5000, 180000, 10000, 40, 225, 565, 1696},
    // Turn 2808 / 4680; match 30000 - 1000 - 30 - 1450 - 40 = 27480 over 15
    // moves: 1832, a fifth 5496.
    {"both, soft from the match and hard from the turn", 5000, 180000, 30000, 40, 225, 1832, 4680},
    // A 3 s match keeps 90 ms: 400 - 90 = 310; - 30 - 15 - 40 = 225 over
    // (80 - 38) / 2 = 21 moves: 10; four shares 40, a fifth 45.
    {"a 3 s match, 400 ms left", kUnset, 3000, 400, 38, 400, 10, 40},
    // 212 - 90 = 122; - 30 - 6 - 36 = 50 over 21 moves: 2; four shares 8.
    {"a 3 s match, 212 ms left", kUnset, 3000, 212, 38, 400, 2, 8},
    {"a 3 s match at the reserve and the quick-answer floor", kUnset, 3000, 150, 38, 400, 0, 0},
    {"time_left within the reserve", 5000, 180000, 1000, 60, 225, 0, 0},
    {"time_left zero", kUnset, 180000, 0, 60, 225, 0, 0},
    {"a negative time_left: the tolerance is being spent", 30000, 180000, -100, 20, 225, 0, 0},
    {"timeout_turn 0 answers at once", 0, kUnset, kUnset, 0, 400, 0, 0},
    {"timeout_turn 0 with a match clock", 0, 180000, 100000, 20, 225, 0, 0},
    {"nothing given: about a second", kUnset, kUnset, kUnset, 0, 400, 528, 880},
    // timeout_match 0 means no match limit, so a time_left is ignored.
    {"timeout_match 0 and time_left", kUnset, 0, 5000, 10, 225, 528, 880},
    // 2000 - 30 - 100 - 40 = 1830; 1098.
    {"timeout_match 0 with a turn limit", 2000, 0, 5000, 10, 225, 1098, 1830},
    // A time_left alone may be a manager's way of saying "unlimited".
    {"time_left without timeout_match", kUnset, kUnset, 5000, 10, 225, 528, 880},
    {"negative turn and match count as not given", -5, -100, -7, 0, 400, 528, 880},
    {"a negative turn with a match clock", -300, 180000, 180000, 0, 400, 4249, 16996},
};

TEST(Clock, PlanTime)
{
    for (const PlanCase &c : kPlanCases) {
        StrongLimits limits{};
        limits.turnMs = c.turnMs;
        limits.matchMs = c.matchMs;
        limits.timeLeftMs = c.timeLeftMs;
        const TimePlan plan = planTime(strongDefaultContext(), limits, c.stones, c.cells);
        EXPECT_EQ(plan.softMs, c.softMs) << c.name;
        EXPECT_EQ(plan.hardMs, c.hardMs) << c.name;
    }
}

// Overlines that win nothing make standard's games longer than
// freestyle's: 180000 - 1000 - 30 - 8950 - 40 = 169980 over (80 - 0) / 2 =
// 40 moves on 15 by 15, where freestyle plans (70 - 0) / 2 = 35.
TEST(Clock, PlansTheRulesGameLength)
{
    StrongLimits limits{};
    limits.turnMs = kUnset;
    limits.matchMs = 180000;
    limits.timeLeftMs = 180000;
    limits.rule = kRuleStandard;
    EXPECT_EQ(planTime(strongDefaultContext(), limits, 0, 225).softMs, 4249);
    limits.rule = kRuleFreestyle;
    EXPECT_EQ(planTime(strongDefaultContext(), limits, 0, 225).softMs, 4856);
}

// With a match clock and no time_left the engine counts what it used (each
// think and 5 ms for the pipes); a fresh time_left is believed as it comes
// and the count starts again from it; a new game forgets the count.
TEST(Clock, CountsTheMatchTimeItUses)
{
    StrongLimits limits{};
    limits.turnMs = kUnset;
    limits.matchMs = 10000;
    limits.timeLeftMs = kUnset;
    clockNewGame(strongDefaultContext());
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 10000);
    clockCharge(strongDefaultContext(), 995);
    clockCharge(strongDefaultContext(), 995);
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 8000);
    clockTimeLeftArrived(strongDefaultContext());
    limits.timeLeftMs = 5000;
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 5000);
    clockCharge(strongDefaultContext(), 495);
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 4500);
    clockCharge(strongDefaultContext(), 99999);
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 0) << "overspent: nothing left, never a negative plan";
    clockNewGame(strongDefaultContext());
    limits.timeLeftMs = kUnset;
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), 10000);
    limits.matchMs = 0;
    EXPECT_EQ(matchLeftMs(strongDefaultContext(), limits), -1) << "no match limit";
}

// A later time_left with less on the clock never plans more time: the plan
// shrinks as the match runs down, whatever the stones.
TEST(Clock, LessTimeLeftNeverPlansMore)
{
    StrongLimits limits{};
    limits.turnMs = kUnset;
    limits.matchMs = 180000;
    for (int stones : {0, 50, 110, 200}) {
        long long lastSoft = LLONG_MAX, lastHard = LLONG_MAX;
        for (int left = 180000; left >= 0; left -= 7919) {
            limits.timeLeftMs = left;
            const TimePlan plan = planTime(strongDefaultContext(), limits, stones, 400);
            EXPECT_LE(plan.softMs, lastSoft) << stones << " stones, " << left << " ms left";
            EXPECT_LE(plan.hardMs, lastHard) << stones << " stones, " << left << " ms left";
            EXPECT_LE(plan.hardMs * 4, left) << "a move may take at most a quarter of what is left";
            lastSoft = plan.softMs;
            lastHard = plan.hardMs;
        }
    }
}

// The clock source tests install is the one clockNowMs reads, and null
// brings back the real clock.
long long gFakeNow = 0;
long long fakeNow()
{
    return gFakeNow;
}

TEST(Clock, Source)
{
    gFakeNow = 123456789;
    clockSetSource(fakeNow);
    EXPECT_EQ(clockNowMs(), 123456789);
    gFakeNow = 5;
    EXPECT_EQ(clockNowMs(), 5);
    clockSetSource(nullptr);
    const long long a = clockNowMs();
    const long long b = clockNowMs();
    EXPECT_NE(a, 5);
    EXPECT_LE(a, b);
}

// A clock that moves on by one tick at every read, so the time the search
// sees depends only on how often it looks: one tick per look, and a look
// every fixed number of nodes.
constexpr long long kStartMs = 1000000;
constexpr long long kTickMs = 1;
long long gTicking = kStartMs;
long long tickingNow()
{
    const long long now = gTicking;
    gTicking += kTickMs;
    return now;
}

// The search keeps to the plan's hard limit: the last time it read is at
// most the hard limit past its first read, plus the few reads between the
// one that finds the limit passed and the reply (the iteration's own check
// and the elapsed time).
constexpr long long kReadsAfterTheLimit = 3;

bool sameCells(const Board &a, const Board &b)
{
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            if (a[x][y] != b[x][y])
                return false;
    return true;
}

TEST(Clock, SearchKeepsToTheHardLimitOnAFakeClock)
{
    const struct {
        const char *name;
        int turnMs, matchMs, timeLeftMs;
        std::initializer_list<Stone> stones;
    } cases[] = {
        {"empty board, 100 ms", 100, kUnset, kUnset, {}},
        {"one stone, 300 ms", 300, kUnset, kUnset, {{10, 10, -1}}},
        {"midgame, 200 ms", 200, kUnset, kUnset,
         {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}, {9, 11, 1}, {12, 9, -1}, {11, 12, 1}, {9, 9, -1}, {13, 8, 1}}},
        {"midgame, the match's clock", kUnset, 20000, 2000, {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}, {9, 11, 1}}},
        {"timeout_turn 0", 0, kUnset, kUnset, {{10, 10, -1}, {10, 11, 1}, {11, 10, -1}}},
    };
    useSize(20);
    strongNewGame();
    for (const auto &c : cases) {
        Board board, before;
        makeBoard(board, c.stones);
        copyBoard(board, before);
        StrongLimits limits{};
        limits.turnMs = c.turnMs;
        limits.matchMs = c.matchMs;
        limits.timeLeftMs = c.timeLeftMs;
        limits.memoryBytes = 16 << 20;
        const TimePlan plan = planTime(strongDefaultContext(), limits, static_cast<int>(c.stones.size()), 400);
        gTicking = kStartMs;
        clockSetSource(tickingNow);
        StrongResult result;
        strongThink(board, limits, &result);
        const long long lastRead = gTicking - kTickMs;
        clockSetSource(nullptr);
        EXPECT_TRUE(isEmpty(before, result.move.x, result.move.y))
            << c.name << ": " << result.move.x << "," << result.move.y;
        EXPECT_TRUE(sameCells(board, before)) << c.name << ": the board changed";
        EXPECT_LE(lastRead - kStartMs, plan.hardMs + kReadsAfterTheLimit * kTickMs) << c.name;
        EXPECT_EQ(result.elapsedMs, lastRead - kStartMs) << c.name;
        if (plan.hardMs > 0) {
            EXPECT_GE(result.depth, 1) << c.name << ": no iteration finished";
        }
    }
}

// A clock that moves on with the work done: a millisecond for every so many
// moves any position made (about the engine's own pace here). A stage that
// went on working past its deadline, or looked at the clock too seldom,
// shows as time past the plan's hard limit.
constexpr uint64_t kMovesPerMs = 500;
uint64_t gWorkStart = 0;
long long workNow()
{
    return kStartMs + static_cast<long long>((gMovesMade - gWorkStart) / kMovesPerMs);
}

// Manager transcripts run through the protocol front end in this process,
// with Ostrel Strong behind it as its binary installs it, on the work
// clock: every think is recorded so each move can be held to its plan.
struct ThinkRecord {
    TimePlan plan;
    long long elapsedMs; // as the engine measured it
    long long nodes;
};
std::vector<ThinkRecord> gThinks;

int stonesOn(const Board &board)
{
    int n = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            n += board[x][y] != 0;
    return n;
}

Coord transcriptMove(const Board &board, MoveCommand, const GameInfo &info)
{
    const StrongLimits limits = strongLimitsOf(info);
    const TimePlan plan = planTime(strongDefaultContext(), limits, stonesOn(board), size * size);
    StrongResult result;
    strongThink(board, limits, &result);
    gThinks.push_back(ThinkRecord{plan, result.elapsedMs, result.nodes});
    return result.move;
}

void transcriptInfo(const char *key, const GameInfo &)
{
    strongInfoSet(key);
}

// Feeds `input` to the front end and returns what it wrote. State carries
// over between calls, as between a manager's lines.
std::string feed(const std::string &input)
{
    std::string in = input;
    FILE *fin = fmemopen(&in[0], in.size(), "r");
    char *text = nullptr;
    size_t length = 0;
    FILE *fout = open_memstream(&text, &length);
    protocolRun(fin, fout);
    fclose(fin);
    fclose(fout);
    std::string out(text, length);
    free(text);
    return out;
}

void beginTranscript()
{
    protocolReset();
    protocolSetEngine(ProtocolEngine{"Ostrel Strong", "2026", transcriptMove, strongNewGame, transcriptInfo});
    gThinks.clear();
    gWorkStart = gMovesMade;
    clockSetSource(workNow);
}

void endTranscript()
{
    clockSetSource(nullptr);
    protocolReset();
}

std::string runTranscript(const std::string &input)
{
    beginTranscript();
    const std::string out = feed(input);
    endTranscript();
    return out;
}

// A middle game of `count` stones, black first, on random cells of the
// centre's `span` by `span` square where no stone makes four in a row of
// its colour: threes and broken fours abound, so the threat searches and
// the defence marking have work to do before the search. As a BOARD block seen from the side to move (field 1 for the
// side with as many stones as the other).
std::string threatBoard(int side, int count, int span, unsigned seed)
{
    Board board;
    makeBoard(board, {});
    std::mt19937 random(seed);
    const int from = (side - span) / 2;
    auto runOf = [&](int x, int y, int dx, int dy, int v) {
        int n = 0;
        for (int k = 1; x + k * dx >= 0 && x + k * dx < side && y + k * dy >= 0 && y + k * dy < side &&
                        board[x + k * dx][y + k * dy] == v;
             k++)
            n++;
        return n;
    };
    for (int placed = 0, tries = 0; placed < count && tries < 100000; tries++) {
        const int x = from + static_cast<int>(random() % span), y = from + static_cast<int>(random() % span);
        const int v = placed % 2 == 0 ? 1 : 2;
        if (board[x][y])
            continue;
        bool four = false;
        for (auto d : {std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(1, 1), std::make_pair(1, -1)})
            four = four || runOf(x, y, d.first, d.second, v) + runOf(x, y, -d.first, -d.second, v) >= 3;
        if (four)
            continue;
        board[x][y] = v;
        placed++;
    }
    EXPECT_EQ(stonesOn(board), count) << "seed " << seed;
    // With equal counts black is to move; otherwise white.
    const int own = count % 2 == 0 ? 1 : 2;
    std::string block = "BOARD\n";
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++)
            if (board[x][y])
                block += std::to_string(x) + "," + std::to_string(y) + "," + (board[x][y] == own ? "1" : "2") + "\n";
    return block + "DONE\n";
}

// Past the hard limit a think may finish the stretch of work between two
// readings of the clock and unwind: a few milliseconds of work.
constexpr long long kWorkAfterTheLimitMs = 4;

void expectWithinPlan(const ThinkRecord &t, const std::string &what)
{
    EXPECT_LE(t.elapsedMs, t.plan.hardMs + kWorkAfterTheLimitMs) << what;
}

// The three settings under which the engine overran a manager: a 3 s match
// with 212 ms left on a 38-stone board, 100 ms a move on 49-stone boards
// (20 by 20 and renju's 15 by 15), and a negative time_left, the sign that
// the manager's tolerance is being spent, which leaves only the quick
// checks.
TEST(Clock, TranscriptsKeepToTheirLimits)
{
    const struct {
        const char *name;
        int side;
        std::string info;
        int stones;
        long long hardMs; // what the plan must come to
    } cases[] = {
        {"a 3 s match, 212 ms left, 38 stones", 20,
         "INFO timeout_turn 3000\nINFO timeout_match 3000\nINFO max_memory 350000000\nINFO time_left 212\n", 38, 8},
        {"100 ms a move, 49 stones, freestyle 20", 20, "INFO timeout_turn 100\nINFO timeout_match 0\n", 49, 35},
        {"100 ms a move, 49 stones, renju 15", 15, "INFO rule 4\nINFO timeout_turn 100\n", 49, 35},
        {"time_left -100 in a 180 s match", 20,
         "INFO timeout_turn 30000\nINFO timeout_match 180000\nINFO time_left -100\n", 38, 0},
    };
    for (const auto &c : cases) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            const std::string name = std::string(c.name) + ", seed " + std::to_string(seed);
            const std::string out = runTranscript("START " + std::to_string(c.side) + "\n" + c.info +
                                                  threatBoard(c.side, c.stones, c.side == 20 ? 13 : 11, seed) + "END\n");
            ASSERT_EQ(gThinks.size(), 1u) << name << "\n" << out;
            EXPECT_EQ(gThinks[0].plan.hardMs, c.hardMs) << name;
            expectWithinPlan(gThinks[0], name);
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << name << ": OK and a move\n" << out;
        }
    }
}

// A BOARD block of the moves of a game record ("x,y" in played order,
// black first), seen from the side to move.
std::string boardOfMoves(const std::string &record)
{
    std::vector<std::pair<int, int>> cells;
    std::istringstream in(record);
    for (std::string cell; in >> cell;) {
        int x = 0, y = 0;
        EXPECT_EQ(std::sscanf(cell.c_str(), "%d,%d", &x, &y), 2) << cell;
        cells.push_back({x, y});
    }
    std::string block = "BOARD\n";
    for (size_t i = 0; i < cells.size(); i++)
        block += std::to_string(cells[i].first) + "," + std::to_string(cells[i].second) + "," +
                 (i % 2 == cells.size() % 2 ? "1" : "2") + "\n";
    return block + "DONE\n";
}

// Positions of games under a command-line manager at 100 ms a move where a
// think went on for hundreds of milliseconds: the threat searches after the
// first looked at the clock only after a thousand nodes each, and the
// defence marking went on through all its candidates past its share.
TEST(Clock, GamesThatOverranKeepToTheirLimits)
{
    const struct {
        const char *name;
        const char *setup;
        const char *moves;
    } cases[] = {
        {"freestyle 20, stone 69", "START 20\n",
         "10,11 9,10 10,8 10,9 8,11 11,10 8,10 9,8 8,7 9,9 9,11 11,11 11,9 10,10 6,11 7,11 8,8 8,9 12,10 9,7 "
         "9,6 14,12 12,12 12,11 13,12 7,8 7,9 10,12 6,7 5,7 8,5 5,8 8,4 8,6 10,7 7,4 5,9 14,11 13,11 14,10 "
         "14,9 13,9 13,13 13,14 14,14 7,5 15,15 16,16 11,8 12,9 7,3 15,12 10,6 16,13 13,10 11,7 10,4 10,5 "
         "9,5 6,2 16,12 6,4 5,3 6,3 6,5 5,4 6,9 6,8"},
        {"renju 15, stone 21", "START 15\nINFO rule 4\n",
         "9,7 7,7 7,5 6,4 9,5 6,5 6,6 8,4 9,4 9,6 10,5 8,3 8,5 11,5 5,6 7,6 5,4 5,7 11,6 6,7"},
        {"renju 15, stone 29", "START 15\nINFO rule 4\n",
         "9,7 8,6 9,9 8,8 7,7 9,8 8,9 10,9 10,8 8,7 7,6 7,8 8,10 7,11 12,6 11,7 8,5 9,4 6,9 11,10 12,11 "
         "11,8 11,9 8,11 9,10 6,8 5,8 10,11"},
    };
    for (const auto &c : cases) {
        const std::string out = runTranscript(std::string(c.setup) + "INFO timeout_turn 100\nINFO max_memory 350000000\n" +
                                              boardOfMoves(c.moves) + "END\n");
        ASSERT_EQ(gThinks.size(), 1u) << c.name << "\n" << out;
        EXPECT_EQ(gThinks[0].plan.hardMs, 35) << c.name;
        expectWithinPlan(gThinks[0], c.name);
    }
}

// A manager that gives timeout_match and never time_left: the engine counts
// its own time, so a whole game keeps within the match.
TEST(Clock, AMatchWithoutTimeLeftKeepsWithinTheMatch)
{
    constexpr long long kMatchMs = 1500;
    constexpr int kMoves = 24;
    beginTranscript();
    std::string out = feed("START 20\nINFO timeout_match " + std::to_string(kMatchMs) + "\nBEGIN\n");
    // The opponent plays the first empty cell of a fixed walk over the
    // board's edge, far from the engine's stones: no game ends early, every
    // move is a think.
    std::set<std::pair<int, int>> taken{{10, 10}};
    int walk = 0;
    for (int i = 0; i < kMoves; i++) {
        int x, y;
        do {
            x = walk % 20;
            y = walk / 20 % 2 ? 19 : 0;
            walk += 3;
        } while (taken.count({x, y}));
        taken.insert({x, y});
        const std::string reply = feed("TURN " + std::to_string(x) + "," + std::to_string(y) + "\n");
        out += reply;
        ASSERT_EQ(std::sscanf(reply.c_str(), "%d,%d", &x, &y), 2) << out;
        taken.insert({x, y});
    }
    endTranscript();
    ASSERT_EQ(gThinks.size(), static_cast<size_t>(kMoves)) << out;
    long long used = 0;
    for (const ThinkRecord &t : gThinks) {
        expectWithinPlan(t, "move " + std::to_string(&t - &gThinks[0] + 1));
        used += t.elapsedMs;
    }
    EXPECT_LE(used, kMatchMs) << "the match overspent";
    EXPECT_GT(gThinks.back().plan.hardMs, 0) << "the count left nothing for the last move";
}

}  // namespace

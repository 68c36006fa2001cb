// ostrel-openings: writes a file of balanced openings for the referee's
// match mode. Each opening is 3 to 5 stones, black first, on distinct cells
// of the 5 by 5 square around the centre, drawn from a seeded generator so
// the same command always writes the same file. An opening is kept only
// when no five-cell window holds three stones of one colour and none of the
// other (no three, open or broken, so neither side can force a win at
// once), and when no earlier opening is the same up to a rotation or
// reflection about the centre.
//
// Shapes alone do not balance an opening: on 20 by 20 most of them leave
// black, who moved first, well ahead, and between two strong engines black
// wins nearly all of those games. With --score-nodes N --max-score S an
// opening is also searched by Ostrel Strong for N nodes (a node budget, so
// the file is the same on every machine) and kept only when its score for
// black lies within S either way.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gameRules.h"
#include "strong/strong.h"

namespace {

constexpr int kReach = 2;             // the square spans the centre +-2
constexpr int kMinStones = 3, kMaxStones = 5;
constexpr int kMaxTries = 1000000;    // a count this cannot meet is a usage error

struct Options {
    int size = 20;
    int count = 40;
    unsigned seed = 1;
    long scoreNodes = 0; // 0: no search
    long maxScore = -1;
    long rule = 0; // INFO rule the search plays under
};

// Progress on stderr every so many openings searched: a screened file of
// hundreds takes minutes.
constexpr int kProgressEvery = 100;

struct Stone {
    int x, y, colour;  // colour 1 black, 2 white
};

// [direction] the step along each of the four lines.
constexpr int kStepX[4] = {1, 0, 1, 1};
constexpr int kStepY[4] = {0, 1, 1, -1};

// Does some window of five cells hold three or more stones of one colour
// and none of the other's?
bool hasThree(const ToolBoard &b)
{
    for (int x = 0; x < b.size; ++x)
        for (int y = 0; y < b.size; ++y)
            for (int d = 0; d < 4; ++d) {
                const int ex = x + 4 * kStepX[d], ey = y + 4 * kStepY[d];
                if (ex < 0 || ey < 0 || ex >= b.size || ey >= b.size)
                    continue;
                int count[3] = {0, 0, 0};  // [stone value]
                for (int k = 0; k < 5; ++k)
                    count[b.cell[x + k * kStepX[d]][y + k * kStepY[d]]]++;
                if ((count[1] >= 3 && count[2] == 0) || (count[2] >= 3 && count[1] == 0))
                    return true;
            }
    return false;
}

// The opening's stones as a sorted key, after one of the 8 symmetries of
// the square about the centre.
std::string key(const std::vector<Stone> &stones, int centre, int symmetry)
{
    std::set<std::string> cells;
    for (const Stone &s : stones) {
        int dx = s.x - centre, dy = s.y - centre;
        if (symmetry & 1)
            dx = -dx;
        if (symmetry & 2)
            dy = -dy;
        if (symmetry & 4)
            std::swap(dx, dy);
        cells.insert(std::to_string(dx) + "," + std::to_string(dy) + ":" + std::to_string(s.colour));
    }
    std::string k;
    for (const std::string &c : cells)
        k += c + " ";
    return k;
}

std::vector<Stone> drawOpening(std::mt19937 &rng, int centre)
{
    const int stones = kMinStones + static_cast<int>(rng() % (kMaxStones - kMinStones + 1));
    std::vector<Stone> out;
    while (static_cast<int>(out.size()) < stones) {
        const int x = centre - kReach + static_cast<int>(rng() % (2 * kReach + 1));
        const int y = centre - kReach + static_cast<int>(rng() % (2 * kReach + 1));
        bool taken = false;
        for (const Stone &s : out)
            taken = taken || (s.x == x && s.y == y);
        if (!taken)
            out.push_back({x, y, out.size() % 2 == 0 ? 1 : 2});
    }
    return out;
}

// Ostrel Strong's score of the opening for black, from a search of `nodes`
// nodes under INFO rule `rule`.
int scoreForBlack(const std::vector<Stone> &stones, long nodes, long rule)
{
    const int toMove = stones.size() % 2 == 0 ? 1 : 2;
    Board board = {};
    for (const Stone &s : stones)
        board[s.x][s.y] = s.colour == toMove ? 1 : -1;
    StrongLimits limits{};
    limits.turnMs = -1; // the node budget alone: the same result everywhere
    limits.matchMs = 0;
    limits.timeLeftMs = kInfoUnset;
    limits.maxNodes = nodes;
    limits.rule = strongRuleOf(static_cast<int>(rule));
    StrongResult result;
    strongNewGame();
    strongThink(board, limits, &result);
    return toMove == 1 ? result.score : -result.score;
}

int usage(FILE *out, int status)
{
    std::fputs("usage: ostrel-openings [--size N] [--count C] [--seed S]\n"
               "                       [--score-nodes K --max-score M [--rule R]]\n"
               "Writes C balanced openings (default 40) for an N by N board (default 20,\n"
               "7 to 20) to standard output, in the format ostrel-referee --openings reads.\n"
               "The same options always write the same file (seed default 1).\n"
               "With --score-nodes and --max-score, an opening is kept only when Ostrel\n"
               "Strong's search of K nodes (under INFO rule R, default 0) scores it within\n"
               "M of even for black; progress goes to stderr.\n",
               out);
    return status;
}

bool parseArgs(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const long v = std::strtol(argv[++i], nullptr, 10);
        if (a == "--size" && v >= 7 && v <= kToolMaxSide)
            o.size = static_cast<int>(v);
        else if (a == "--count" && v >= 1 && v <= 1000)
            o.count = static_cast<int>(v);
        else if (a == "--seed" && v >= 0 && v <= 0xffffffffL)
            o.seed = static_cast<unsigned>(v);
        else if (a == "--score-nodes" && v >= 1000 && v <= 100000000)
            o.scoreNodes = v;
        else if (a == "--max-score" && v >= 0 && v <= 30000)
            o.maxScore = v;
        else if (a == "--rule" && (v == 0 || v == 1 || v == 4 || v == 8 || v == 9))
            o.rule = v;
        else
            return false;
    }
    // A score bound without a search, or a search without a bound, is a
    // mistake in the command rather than a request.
    return (o.scoreNodes > 0) == (o.maxScore >= 0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return usage(stdout, 0);
    Options o;
    if (!parseArgs(argc, argv, o))
        return usage(stderr, 2);
    const int centre = o.size / 2;
    std::mt19937 rng(o.seed);
    std::set<std::string> seen;
    std::vector<std::vector<Stone>> kept;
    long searched = 0;
    for (int tries = 0; static_cast<int>(kept.size()) < o.count; ++tries) {
        if (tries == kMaxTries) {
            std::fprintf(stderr, "ostrel-openings: found only %zu distinct openings\n", kept.size());
            return 2;
        }
        const std::vector<Stone> stones = drawOpening(rng, centre);
        ToolBoard board;
        board.size = o.size;
        for (const Stone &s : stones)
            board.cell[s.x][s.y] = s.colour;
        if (hasThree(board) || seen.count(key(stones, centre, 0)))
            continue;
        for (int symmetry = 0; symmetry < 8; ++symmetry)
            seen.insert(key(stones, centre, symmetry));
        if (o.scoreNodes > 0) {
            const int score = scoreForBlack(stones, o.scoreNodes, o.rule);
            if (++searched % kProgressEvery == 0)
                std::fprintf(stderr, "ostrel-openings: %ld searched, %zu kept\n", searched, kept.size());
            if (score > o.maxScore || score < -o.maxScore)
                continue;
        }
        kept.push_back(stones);
    }
    std::printf("# Balanced openings for ostrel-referee --match, black first, 0-based x,y.\n"
                "# Written by: ostrel-openings --size %d --count %d --seed %u",
                o.size, o.count, o.seed);
    if (o.scoreNodes > 0)
        std::printf(" --score-nodes %ld --max-score %ld", o.scoreNodes, o.maxScore);
    if (o.rule)
        std::printf(" --rule %ld", o.rule);
    std::printf("\nsize %d\n", o.size);
    for (const std::vector<Stone> &stones : kept) {
        std::string line;
        for (const Stone &s : stones)
            line += (line.empty() ? "" : " ") + std::to_string(s.x) + "," + std::to_string(s.y);
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// Ostrel Strong's VCF solver, threat search and search on textbook
// positions; every VCF proof is replayed on a plain board by a checker
// written here, apart from the engine's shape tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "strong/position.h"
#include "strong/context.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong/vct.h"
#include "test_board.h"

namespace {

bool fiveThrough(const Board &b, int x, int y)
{
    const int dx[4] = {1, 0, 1, 1}, dy[4] = {0, 1, 1, -1};
    for (int d = 0; d < 4; d++) {
        int run = 1;
        for (int s = -1; s <= 1; s += 2)
            for (int k = 1;; k++) {
                const int px = x + s * k * dx[d], py = y + s * k * dy[d];
                if (!inBoard(px, py) || b[px][py] != b[x][y])
                    break;
                run++;
            }
        if (run >= 5)
            return true;
    }
    return false;
}

// The empty cells where the stones valued `v` would make five.
std::vector<std::pair<int, int>> fives(Board &b, int v)
{
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            if (b[x][y] == 0) {
                b[x][y] = v;
                if (fiveThrough(b, x, y))
                    out.push_back({x, y});
                b[x][y] = 0;
            }
    return out;
}

// Replays a proof on a copy of `board`; returns "" when it holds, else what
// broke.
std::string checkProof(const Board &board, const VcfLine &line)
{
    Board b;
    copyBoard(board, b);
    if (line.length % 2 == 0)
        return "a proof ends with the attacker's move";
    for (int i = 0; i < line.length; i++) {
        const int x = cellX(line.cells[i]), y = cellY(line.cells[i]);
        if (!isEmpty(b, x, y))
            return "move " + std::to_string(i) + " is not on an empty cell";
        if (i % 2 == 0) {
            if (!fives(b, -1).empty())
                return "the defender could make five before move " + std::to_string(i);
            b[x][y] = 1;
            if (fiveThrough(b, x, y))
                return i + 1 == line.length ? "" : "the five is not the last move";
            if (fives(b, 1).empty())
                return "move " + std::to_string(i) + " makes no four";
        } else {
            const auto threats = fives(b, 1);
            bool blocks = false;
            for (const auto &c : threats)
                blocks |= c.first == x && c.second == y;
            if (!blocks)
                return "defence " + std::to_string(i) + " is not a block";
            if (threats.size() > 1 && i + 2 != line.length)
                return "after a double threat the proof goes on";
            b[x][y] = -1;
        }
    }
    return "the line never makes five";
}

// The side to move's board of a move list, black first.
void boardOfMoves(Board &b, const std::vector<Coord> &moves)
{
    makeBoard(b, {});
    const int n = static_cast<int>(moves.size());
    for (int i = 0; i < n; i++)
        b[moves[i].x][moves[i].y] = (i % 2) == (n % 2) ? 1 : -1;
}

std::vector<std::vector<Coord>> keptPositions()
{
    std::vector<std::vector<Coord>> out;
    std::ifstream in(OSTREL_VCF_POSITIONS);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        int side;
        words >> side;
        std::vector<Coord> moves;
        std::string w;
        while (words >> w) {
            Coord c;
            if (std::sscanf(w.c_str(), "%d,%d", &c.x, &c.y) == 2)
                moves.push_back(c);
        }
        out.push_back(moves);
    }
    return out;
}

Position gPos;

TEST(StrongVcf, KeptPositionsAreSolvedWithProofsThatHold)
{
    useSize(20);
    const auto positions = keptPositions();
    ASSERT_GE(positions.size(), 10u);
    for (size_t i = 0; i < positions.size(); i++) {
        Board b;
        boardOfMoves(b, positions[i]);
        vcfClear(strongDefaultContext());
        positionSet(&gPos, b, 20);
        VcfLine line;
        ASSERT_TRUE(vcfSolve(strongDefaultContext(), &gPos, 40, 0, &line, nullptr)) << "position " << i + 1;
        EXPECT_EQ(checkProof(b, line), "") << "position " << i + 1;
        EXPECT_GE(line.length, 7) << "position " << i + 1 << " was kept for three fours or more";
    }
}

// Three fours, the first two closed: (5,5) along y=5, (5,8) along x=5,
// which also makes an open three along y=8, then its straight four; or
// two, found with a tighter limit.
const std::vector<Stone> kThreeFours = {{2, 5, 1},  {3, 5, 1},   {4, 5, 1},  {1, 5, -1}, {5, 6, 1},
                                        {5, 7, 1},  {5, 4, -1},  {3, 8, 1},  {4, 8, 1},  {15, 15, -1},
                                        {16, 3, -1}, {2, 17, -1}, {14, 9, -1}};

void threeFoursBoard(Board &b)
{
    makeBoard(b, kThreeFours);
}

TEST(StrongVcf, FindsThreeFoursAndNoneForTheDefender)
{
    useSize(20);
    Board b;
    threeFoursBoard(b);
    vcfClear(strongDefaultContext());
    positionSet(&gPos, b, 20);
    VcfLine line;
    ASSERT_TRUE(vcfSolve(strongDefaultContext(), &gPos, 10, 0, &line, nullptr));
    EXPECT_EQ(checkProof(b, line), "");
    EXPECT_EQ(line.length, 7);
    // A shorter way: (6,5), and after the block at (5,5) the straight four
    // (4,7) on the diagonal (3,8)-(6,5). One four is not enough.
    vcfClear(strongDefaultContext());
    ASSERT_TRUE(vcfSolve(strongDefaultContext(), &gPos, 2, 0, &line, nullptr));
    EXPECT_EQ(checkProof(b, line), "");
    EXPECT_EQ(line.length, 5);
    EXPECT_EQ(line.cells[0], cellOf(6, 5));
    vcfClear(strongDefaultContext());
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &gPos, 1, 0, nullptr, nullptr));
    // The other side, to move on the same stones, has no four at all.
    Board other;
    revertBoard(b, other);
    vcfClear(strongDefaultContext());
    positionSet(&gPos, other, 20);
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &gPos, 10, 0, nullptr, nullptr));
}

TEST(StrongVcf, AFourTheDefenderAnswersWithFiveFails)
{
    useSize(20);
    Board b;
    threeFoursBoard(b);
    // The defender's own four along y=12: the attacker must block it at
    // once, and (9,12) makes no four, so there is no win by fours.
    for (int x = 5; x <= 8; x++)
        b[x][12] = -1;
    vcfClear(strongDefaultContext());
    positionSet(&gPos, b, 20);
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &gPos, 10, 0, nullptr, nullptr));
}

TEST(StrongVct, WinsWithADoubleOpenThreeWhereFoursDoNot)
{
    useSize(20);
    // Two crossing open twos at (10,10): a stone there makes two open
    // threes, which no single answer stops.
    Board b;
    makeBoard(b, {{8, 10, 1}, {9, 10, 1}, {10, 8, 1}, {10, 9, 1}, {3, 3, -1}, {16, 16, -1}, {3, 16, -1}, {16, 3, -1}});
    vcfClear(strongDefaultContext());
    vctClear(strongDefaultContext());
    positionSet(&gPos, b, 20);
    EXPECT_FALSE(vcfSolve(strongDefaultContext(), &gPos, 10, 0, nullptr, nullptr));
    int first = kNoCell;
    ASSERT_TRUE(vctSolve(strongDefaultContext(), &gPos, 6, 0, &first, nullptr));
    // The double three, or an open three of either line first.
    EXPECT_TRUE(first == cellOf(10, 10) || first == cellOf(7, 10) || first == cellOf(11, 10) ||
                first == cellOf(10, 7) || first == cellOf(10, 11))
        << cellX(first) << "," << cellY(first);
}

TEST(StrongVct, OneOpenTwoIsNoWin)
{
    useSize(20);
    // An open three from it is met at one of its ends, and nothing is left.
    Board b;
    makeBoard(b, {{8, 10, 1}, {9, 10, 1}, {3, 3, -1}, {16, 16, -1}, {3, 16, -1}});
    vcfClear(strongDefaultContext());
    vctClear(strongDefaultContext());
    positionSet(&gPos, b, 20);
    long long nodes = 0;
    EXPECT_FALSE(vctSolve(strongDefaultContext(), &gPos, 6, 0, nullptr, &nodes));
    EXPECT_GT(nodes, 0);
}

struct MoveCase {
    const char *name;
    std::vector<Stone> stones;
    std::vector<Coord> answers; // any of these is right
};

const StrongLimits kDepth4{-1, 0, -1, 0, 4, 0, kRuleFreestyle};

TEST(StrongThink, TextbookReplies)
{
    useSize(20);
    const MoveCase cases[] = {
        {"win in one, before blocking",
         {{5, 5, 1}, {6, 5, 1}, {7, 5, 1}, {8, 5, 1}, {4, 5, -1}, {5, 10, -1}, {6, 10, -1}, {7, 10, -1}, {8, 10, -1}},
         {{9, 5}}},
        {"block a four",
         {{5, 5, -1}, {6, 5, -1}, {7, 5, -1}, {8, 5, -1}, {4, 5, 1}, {12, 12, 1}, {14, 10, 1}},
         {{9, 5}}},
        {"block an open three",
         {{5, 5, -1}, {6, 5, -1}, {7, 5, -1}, {12, 12, 1}, {14, 10, 1}},
         {{4, 5}, {8, 5}, {3, 5}, {9, 5}}},
        {"a win by fours", kThreeFours,
         {{5, 5}}},
    };
    for (const MoveCase &c : cases) {
        Board b;
        makeBoard(b, {});
        for (const Stone &s : c.stones)
            b[s.x][s.y] = s.value;
        strongNewGame();
        StrongResult r;
        strongThink(b, kDepth4, &r);
        bool right = false;
        for (const Coord &a : c.answers)
            right |= a.x == r.move.x && a.y == r.move.y;
        EXPECT_TRUE(right) << c.name << ": played " << r.move.x << "," << r.move.y;
    }
}

TEST(StrongThink, TheSameLimitsGiveTheSameResultTwice)
{
    useSize(20);
    const std::vector<Coord> opening = {{10, 10}, {11, 11}, {10, 11}, {10, 12}, {12, 10}, {9, 12}};
    Board b;
    boardOfMoves(b, opening);
    for (const StrongLimits &limits : {StrongLimits{-1, 0, -1, 0, 5, 0, kRuleFreestyle}, StrongLimits{-1, 0, -1, 0, 0, 20000, kRuleFreestyle}}) {
        StrongResult first, second, third;
        strongNewGame();
        strongThink(b, limits, &first);
        strongThink(b, limits, &second);
        strongNewGame();
        strongThink(b, limits, &third);
        for (const StrongResult *r : {&second, &third}) {
            EXPECT_EQ(r->move.x, first.move.x);
            EXPECT_EQ(r->move.y, first.move.y);
            EXPECT_EQ(r->score, first.score);
            EXPECT_EQ(r->nodes, first.nodes);
            EXPECT_EQ(r->depth, first.depth);
        }
        EXPECT_TRUE(isEmpty(b, first.move.x, first.move.y));
        EXPECT_GT(first.nodes, 0);
    }
}

// Renju: white's three on row 7 (7,7 8,7, then 9,7) can be stopped only at
// 5,7 6,7 10,7 11,7, and each is an overline for black, whose columns
// there hold five stones around the cell between white stones. Black has
// no answer to 9,7: a win for white, not an even position.
TEST(StrongSearch, RenjuBlackWithNoLegalAnswerLoses)
{
    useSize(15);
    struct Column {
        int x, from; // black from `from` to from + 5, the gap at 7
    };
    Board b;
    makeBoard(b, {{7, 7, 1}, {8, 7, 1}});
    for (const Column c : {Column{5, 4}, Column{6, 4}, Column{10, 3}, Column{11, 6}}) {
        b[c.x][c.from - 1] = b[c.x][c.from + 6] = 1;
        for (int y = c.from; y <= c.from + 5; y++)
            b[c.x][y] = y == 7 ? 0 : -1;
    }
    static Position pos;
    ASSERT_FALSE(positionSetUnderRule(&pos, b, 15, kRuleRenju));
    for (int x : {5, 6, 10, 11})
        EXPECT_TRUE(positionForbidden(pos, cellOf(x, 7))) << x;
    // Only 9,7: 5,7 wins too, by a four whose block is forbidden.
    static bool only[kPadCells];
    only[cellOf(9, 7)] = true;
    searchSetMemory(strongDefaultContext(), 1 << 20);
    SearchOutcome out;
    searchRun(strongDefaultContext(), &pos, SearchLimits{0, 0, 0, false, 1, 0, only, false}, &out);
    EXPECT_EQ(out.move, cellOf(9, 7));
    EXPECT_GT(out.score, kMateBound);
}

} // namespace

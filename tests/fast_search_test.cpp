// The fast search against the reference minimax: the same move and score on
// random, self-play, forced and nearly full positions, and incremental
// state that always equals the from-scratch functions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fastSearch.h"
#include "pickPoint.h"
#include "search.h"
#include "test_board.h"

namespace {

using FastSearchTest = SizedBoardTest;

struct Position {
    int size;
    Board board;  // seen from the side to move
};

Position snapshot(const Board &b)
{
    Position p;
    p.size = size;
    std::memcpy(p.board, b, sizeof p.board);
    return p;
}

// Searches with both searches and reports any difference in score or move.
void expectSameResult(const Position &p, int depth, int width, const std::string &what)
{
    useSize(p.size);
    int rx = -1, ry = -1, fx = -1, fy = -1;
    const int reference = minMaxSearch(p.board, &rx, &ry, depth, depth, width, 0, 0);
    Board copy;
    std::memcpy(copy, p.board, sizeof copy);
    const int fast = fastSearch(copy, &fx, &fy, depth, width, nullptr);
    EXPECT_EQ(fast, reference) << what << " depth " << depth << " width " << width;
    EXPECT_EQ(fx, rx) << what << " depth " << depth << " width " << width;
    EXPECT_EQ(fy, ry) << what << " depth " << depth << " width " << width;
    EXPECT_EQ(std::memcmp(copy, p.board, sizeof copy), 0) << what << ": the board was changed";
}

// Plays a game of the fast search against itself from `start` (side 1 to
// move) and returns every position met, each seen from its side to move.
std::vector<Position> selfPlay(const Board &start, int plies, int depth, int width, std::vector<Coord> *moves = nullptr)
{
    std::vector<Position> out;
    Board b;
    std::memcpy(b, start, sizeof b);
    for (int ply = 0; ply < plies && countEmpty(b) > 0; ply++) {
        out.push_back(snapshot(b));
        int x = -1, y = -1;
        fastSearch(b, &x, &y, depth, width, nullptr);
        if (x < 0 || b[x][y] != 0)
            break;
        b[x][y] = 1;
        if (moves)
            moves->push_back(Coord{x, y});
        // A completed five ends the game.
        bool won = false;
        for (int d = 0; d < kDirections; d++) {
            int run = 0;
            for (int k = -4; k <= 4; k++) {
                const int cx = x + k * directX[d], cy = y + k * directY[d];
                run = inBoard(cx, cy) && b[cx][cy] == 1 ? run + 1 : 0;
                won = won || run >= 5;
            }
        }
        if (won)
            break;
        Board next;
        makeBoard(next, {});
        revertBoard(b, next);
        std::memcpy(b, next, sizeof b);
    }
    return out;
}

TEST_F(FastSearchTest, MatchesReferenceOnRandomPositions)
{
    const int sizes[] = {20, 15, 10, 7};
    const int widths[] = {1, 3, 8, 10, 20};
    for (unsigned seed = 1; seed <= 80; seed++) {
        useSize(sizes[seed % 4]);
        Board b;
        randomBoard(b, seed, 2 + static_cast<int>(seed * 7 % 30));
        const Position p = snapshot(b);
        expectSameResult(p, seed % 3 == 0 ? 4 : 2, widths[seed % 5], "random seed " + std::to_string(seed));
    }
}

TEST_F(FastSearchTest, MatchesReferenceOnSelfPlayGames)
{
    struct Opening {
        int size;
        std::vector<Stone> stones;
    };
    const Opening openings[] = {
        {20, {{10, 10, -1}}},
        {20, {{0, 0, -1}, {1, 1, 1}, {0, 2, -1}}},
        {15, {{7, 7, -1}, {8, 8, 1}, {6, 8, -1}}},
        {12, {}},
    };
    for (const Opening &o : openings) {
        useSize(o.size);
        Board start;
        makeBoard(start, {});
        for (const Stone &s : o.stones)
            start[s.x][s.y] = s.value;
        const std::vector<Position> game = selfPlay(start, 40, 4, 8);
        ASSERT_GT(game.size(), 8u);
        for (size_t i = 0; i < game.size(); i++) {
            const std::string what = "size " + std::to_string(o.size) + " ply " + std::to_string(i);
            expectSameResult(game[i], 4, 8, what);
            if (i % 6 == 3)
                expectSameResult(game[i], kTurnDepth, kTurnWidth, what);
        }
    }
}

TEST_F(FastSearchTest, MatchesReferenceAtBoardSettings)
{
    // Midgames where threats keep the reference search short.
    useSize(15);
    Board start;
    makeBoard(start, {{7, 7, -1}, {8, 8, 1}, {6, 8, -1}});
    const std::vector<Position> game = selfPlay(start, 24, 4, 8);
    ASSERT_GE(game.size(), 20u);
    for (size_t i : {4u, 6u, 8u, 10u, 12u})
        expectSameResult(game[i], kBoardDepth, kBoardWidth, "15x15 ply " + std::to_string(i));
}

TEST_F(FastSearchTest, MatchesReferenceOnNearlyFullBoards)
{
    for (unsigned seed = 1; seed <= 24; seed++) {
        useSize(5 + static_cast<int>(seed % 5));
        Board b;
        mixedBoard(b, seed, 4 + static_cast<int>(seed % 4) * 5);
        expectSameResult(snapshot(b), 6, 10, "nearly full seed " + std::to_string(seed));
    }
    // The last empty cell, and no empty cell at all.
    useSize(3);
    Board b;
    makeBoard(b, {});
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 3; y++)
            b[x][y] = (x + y) % 2 ? 1 : -1;
    int x = -1, y = -1;
    EXPECT_EQ(fastSearch(b, &x, &y, kBoardDepth, kBoardWidth, nullptr), 0);
    EXPECT_EQ(x, -1);
    b[2][1] = 0;
    expectSameResult(snapshot(b), kBoardDepth, kBoardWidth, "one empty cell");
}

TEST_F(FastSearchTest, ForcedRootsNameTheirCell)
{
    const std::vector<Stone> cases[] = {
        {{5, 3, 1}, {6, 3, 1}, {7, 3, 1}, {8, 3, 1}, {4, 3, -1}},
        {{5, 3, -1}, {6, 3, -1}, {7, 3, -1}, {8, 3, -1}, {4, 3, 1}, {10, 10, 1}},
        {{5, 5, 1}, {6, 5, 1}, {7, 5, 1}, {12, 12, -1}, {13, 14, -1}},
        {{5, 5, -1}, {6, 5, -1}, {7, 5, -1}, {12, 12, 1}},
    };
    for (const auto &stones : cases) {
        Board b;
        makeBoard(b, {});
        for (const Stone &s : stones)
            b[s.x][s.y] = s.value;
        expectSameResult(snapshot(b), kBoardDepth, kBoardWidth, "forced");
        expectSameResult(snapshot(b), 0, kBoardWidth, "forced at depth 0");
    }
}

TEST_F(FastSearchTest, IncrementalStateAgreesAfterEveryMove)
{
    for (int n : {20, 15, 9}) {
        useSize(n);
        Board start;
        makeBoard(start, {});
        start[n / 2][n / 2] = -1;
        std::vector<Coord> moves;
        selfPlay(start, 60, 2, 8, &moves);
        ASSERT_GT(moves.size(), 10u);
        // Replay the game's cells with sides alternating from side 1; the
        // colours differ from the game, which only makes more shapes.
        EXPECT_EQ(auditIncrementalState(start, moves.data(), static_cast<int>(moves.size()), 10), 0) << n;
        Board random;
        randomBoard(random, static_cast<unsigned>(n), 20);
        std::vector<Coord> empties;
        for (int x = 0; x < n; x++)
            for (int y = 0; y < n; y++)
                if (random[(x * 7 + y) % n][(y * 3 + x) % n] == 0)
                    empties.push_back(Coord{(x * 7 + y) % n, (y * 3 + x) % n});
        std::vector<Coord> unique;
        for (const Coord &c : empties) {
            bool seen = false;
            for (const Coord &u : unique)
                seen = seen || (u.x == c.x && u.y == c.y);
            if (!seen && unique.size() < 40)
                unique.push_back(c);
        }
        EXPECT_EQ(auditIncrementalState(random, unique.data(), static_cast<int>(unique.size()), 8), 0) << n;
    }
}

// Searches leave nothing behind that changes a later search: not its
// result, nor even its node count, also once the table's generations have
// come round (every 64 searches).
TEST_F(FastSearchTest, RepeatedSearchesAgree)
{
    Board a, b;
    randomBoard(a, 3, 8);
    randomBoard(b, 4, 12);
    int x1, y1, x2, y2, x3, y3;
    SearchStats first{0}, again{0};
    const int v1 = fastSearch(a, &x1, &y1, kTurnDepth, kTurnWidth, &first);
    fastSearch(b, &x2, &y2, kTurnDepth, kTurnWidth, nullptr);
    useSize(15);
    fastSearch(b, &x2, &y2, 4, 10, nullptr);
    useSize(20);
    const int v3 = fastSearch(a, &x3, &y3, kTurnDepth, kTurnWidth, &again);
    EXPECT_EQ(v1, v3);
    EXPECT_EQ(x1, x3);
    EXPECT_EQ(y1, y3);
    EXPECT_EQ(first.nodes, again.nodes);
}

// The table tells its own entries from older ones by a few bits of a
// search counter; a search exactly one turn of that counter after a big
// one must not mistake the big one's entries for its own.
TEST_F(FastSearchTest, NodeCountsIgnoreSearchesLongAgo)
{
    Board empty, a;
    makeBoard(empty, {});
    makeBoard(a, {});
    a[10][10] = -1;
    a[10][11] = 1;
    a[11][10] = -1;
    // The node count of a's search when the big search is `gap` searches
    // before it.
    const auto nodesAfter = [&](int gap) {
        int x = -1, y = -1;
        fastSearch(empty, &x, &y, kBoardDepth, kBoardWidth, nullptr);
        for (int i = 1; i < gap; i++)
            fastSearch(a, &x, &y, 0, 1, nullptr);
        SearchStats stats{0};
        fastSearch(a, &x, &y, kBoardDepth, kBoardWidth, &stats);
        return stats.nodes;
    };
    EXPECT_EQ(nodesAfter(64), nodesAfter(32));
    EXPECT_EQ(nodesAfter(128), nodesAfter(32));
}

// A node whose every move loses still names a best move in the table, and
// searching the same position again in the session (now starting from the
// table's moves) gives the reference search's value, at every window: with
// side 1 to move at even depths and with side -1 at odd depths.
TEST_F(FastSearchTest, SessionValuesOfLostNodesRepeat)
{
    // The side not to move has two open threes, one in a row and one in a
    // column, and the side to move nothing of its own: no rule decides the
    // root, and every move loses, as only one three can be blocked.
    const Stone stones[] = {{5, 5, -1}, {6, 5, -1}, {7, 5, -1}, {12, 8, -1}, {12, 9, -1}, {12, 10, -1},
                            {9, 14, 1}, {15, 15, 1}};
    for (int toMove : {1, -1}) {
        Board b;
        makeBoard(b, {});
        for (const Stone &st : stones)
            b[st.x][st.y] = st.value * toMove;
        Coord cell{-1, -1};
        int ruled = 0;
        ASSERT_EQ(decidingRule(b, toMove, &cell, &ruled), kNotForced) << toMove;
        searchBegin(b, 8);
        for (int repeat = 0; repeat < 2; repeat++) {
            for (int evenDepth : {2, 4}) {
                const int depth = toMove == 1 ? evenDepth : evenDepth - 1;
                int x = -1, y = -1;
                const int reference = minMaxSearch(b, &x, &y, depth, depth, 8, 0, 0);
                EXPECT_EQ(reference, -toMove * kWinScore) << depth;
                EXPECT_EQ(searchValue(depth, -kFullWindow, kFullWindow), reference) << depth << " repeat " << repeat;
                // Windows above and below the value give bounds on the far side.
                EXPECT_LE(searchValue(depth, reference, reference + 1), reference) << depth;
                EXPECT_GE(searchValue(depth, reference - 1, reference), reference) << depth;
            }
        }
    }
}

// At odd depths side -1 is to move and the fast search has no root of its
// own: a session's value must be the reference search's at that very depth,
// on random positions that no forced rule decides at the root, so that the
// value is really searched. Each position is reached both by a move made in
// a session and by a session begun on it.
TEST_F(FastSearchTest, SessionValuesAtOddDepthsMatchReference)
{
    struct Setting {
        int side, depth, width, stonePercent;
    };
    const Setting settings[] = {
        {20, 1, 8, 4}, {20, 3, 8, 4}, {15, 3, 5, 12}, {12, 3, 10, 8}, {9, 5, 4, 16}, {7, 5, 3, 20},
    };
    int searched = 0;
    for (const Setting &s : settings) {
        for (unsigned seed = 1; seed <= 10; seed++) {
            useSize(s.side);
            Board b;
            randomBoard(b, seed * 17 + s.side, s.stonePercent);
            // Side 1 plays its first candidate in a session on the board.
            searchBegin(b, s.width);
            Coord move[kMaxWidth];
            if (searchCandidates(1, move) == 0)
                continue;
            searchMakeMove(move[0], 1);
            b[move[0].x][move[0].y] = 1;
            Coord cell{-1, -1};
            int ruled = 0;
            if (countEmpty(b) == 0 || decidingRule(b, -1, &cell, &ruled) != kNotForced)
                continue;
            searched++;
            const std::string what = std::to_string(s.side) + "x" + std::to_string(s.side) + " seed " +
                                     std::to_string(seed) + " depth " + std::to_string(s.depth);
            int x = -1, y = -1;
            const int reference = minMaxSearch(b, &x, &y, s.depth, s.depth, s.width, 0, 0);
            EXPECT_EQ(searchValue(s.depth, -kFullWindow, kFullWindow), reference) << what << " after a session move";
            searchUnmakeMove(move[0], 1);
            searchBegin(b, s.width);
            EXPECT_EQ(searchValue(s.depth, -kFullWindow, kFullWindow), reference) << what;
            EXPECT_LE(searchValue(s.depth, reference, reference + 1), reference) << what;
            EXPECT_GE(searchValue(s.depth, reference - 1, reference), reference) << what;
        }
    }
    EXPECT_GE(searched, 40);  // the random positions must not all be decided by a rule
}

}  // namespace

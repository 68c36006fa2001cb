// The analysis against the searches it explains: its move and score are
// the fast search's and the reference minimax's, each candidate's value is
// what a plain minimax without pruning gives that child, its line is a
// legal sequence that keeps the root's value, and forced roots name their
// rule and cells.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "fastSearch.h"
#include "pickPoint.h"
#include "plain_minimax.h"
#include "search.h"
#include "test_board.h"

namespace {

using AnalysisTest = SizedBoardTest;

// One position: the board side, "x,y,v" stones (v 1 the side to move, -1
// the other side) and the search settings to analyse it with.
struct Case {
    const char *name;
    int side;
    int depth, width;
    const char *stones;
};

AnalysisPosition load(int side, const char *stones)
{
    AnalysisPosition p;
    p.size = side;
    makeBoard(p.board, {});
    for (const char *s = stones; *s;) {
        int x = 0, y = 0, v = 0, used = 0;
        if (sscanf(s, " %d,%d,%d%n", &x, &y, &v, &used) != 3) {
            ADD_FAILURE() << "bad stone list near " << s;
            break;
        }
        p.board[x][y] = v;
        s += used;
        while (*s == ' ')
            s++;
    }
    return p;
}

AnalysisResult analyse(const AnalysisPosition &p, int depth, int width)
{
    static AnalysisResult r;  // large: kept off the stack
    EXPECT_EQ(analysePosition(p, depth, width, &r), 1);
    return r;
}

std::string cellText(Coord c)
{
    return std::to_string(c.x) + "," + std::to_string(c.y);
}

// The line is legal (empty cells, sides alternating from the side to
// move), runs to the depth unless a forced rule or a full board stops it,
// and the position where it stops keeps the root's value: there the
// reference search, given the plies left, must value it as the root was
// valued, and a forced final move must be the cell that search names.
void expectLineKeepsScore(const AnalysisPosition &p, const AnalysisResult &r, int depth, int width,
                          const std::string &what)
{
    ASSERT_GE(r.lineLength, 1) << what;
    ASSERT_LE(r.lineLength, depth + 1) << what;
    EXPECT_EQ(cellText(r.line[0]), cellText(r.move)) << what;
    Board board;
    std::memcpy(board, p.board, sizeof board);
    const int played = r.lineLength - r.lineEndsForced;
    for (int i = 0; i < r.lineLength; i++) {
        const Coord c = r.line[i];
        ASSERT_TRUE(isEmpty(board, c.x, c.y)) << what << ": line move " << i << " on " << cellText(c);
        if (i < played)
            board[c.x][c.y] = i % 2 == 0 ? 1 : -1;
    }
    const int remaining = depth - played;
    if (!r.lineEndsForced && countEmpty(board) > 0) {
        EXPECT_EQ(remaining, 0) << what << ": the line stopped early";
    }
    int x = -1, y = -1;
    const int value = minMaxSearch(board, &x, &y, remaining, remaining, width, 0, 0);
    EXPECT_EQ(value, r.score) << what << ": the line's end is valued differently";
    if (r.lineEndsForced) {
        EXPECT_EQ(cellText(Coord{x, y}), cellText(r.line[played])) << what << ": forced final move";
    }
}

// Move and score as both searches give them, the grid as scorePoints gives
// it, the candidates in pickPoint's order, and a line that keeps the score.
void expectMatchesSearches(const AnalysisPosition &p, int depth, int width, const std::string &what)
{
    useSize(p.size);
    const AnalysisResult r = analyse(p, depth, width);
    useSize(p.size);
    int fx = -1, fy = -1, rx = -1, ry = -1;
    const int fast = fastSearch(p.board, &fx, &fy, depth, width, nullptr);
    const int reference = minMaxSearch(p.board, &rx, &ry, depth, depth, width, 0, 0);
    ASSERT_EQ(r.hasMove, 1) << what;
    EXPECT_EQ(cellText(r.move), cellText(Coord{fx, fy})) << what << ": fast search's move";
    EXPECT_EQ(r.score, fast) << what << ": fast search's score";
    EXPECT_EQ(cellText(r.move), cellText(Coord{rx, ry})) << what << ": reference move";
    EXPECT_EQ(r.score, reference) << what << ": reference score";

    int grid[kMaxSide][kMaxSide];
    scorePoints(p.board, grid);
    for (int x = 0; x < p.size; x++)
        for (int y = 0; y < p.size; y++)
            ASSERT_EQ(r.pointScore[x][y], grid[x][y]) << what << " at " << x << "," << y;
    if (r.reason == kNotForced || r.reason == kBlockThree) {
        Coord cand[kMaxWidth];
        const int num = pickPoint(p.board, 1, width, cand);
        ASSERT_EQ(r.candidateNum, num) << what;
        for (int i = 0; i < num; i++) {
            EXPECT_EQ(cellText(r.candidates[i].cell), cellText(cand[i])) << what << " candidate " << i;
            EXPECT_EQ(r.candidates[i].pointScore, grid[cand[i].x][cand[i].y]) << what << " candidate " << i;
        }
    }
    expectLineKeepsScore(p, r, depth, width, what);
}

// Positions met in a game of the fast search against itself from `opening`
// at TURN settings, each seen from its side to move.
std::vector<AnalysisPosition> selfPlay(const AnalysisPosition &opening, int plies)
{
    std::vector<AnalysisPosition> out;
    AnalysisPosition p = opening;
    useSize(p.size);
    for (int ply = 0; ply < plies && countEmpty(p.board) > 0; ply++) {
        out.push_back(p);
        int x = -1, y = -1;
        if (fastSearch(p.board, &x, &y, kTurnDepth, kTurnWidth, nullptr) == kWinScore)
            break;  // about to win: the next position could be over
        p.board[x][y] = 1;
        for (int cx = 0; cx < p.size; cx++)
            for (int cy = 0; cy < p.size; cy++)
                p.board[cx][cy] = -p.board[cx][cy];
    }
    return out;
}

// Openings, midgames, forced roots of each kind and small boards, at the
// two move commands' settings.
const Case kVaried[] = {
    {"centre1-turn", 20, kTurnDepth, kTurnWidth, "10,10,-1"},
    {"centre2-turn", 20, kTurnDepth, kTurnWidth, "10,10,1 10,11,-1"},
    {"corner3-turn", 20, kTurnDepth, kTurnWidth, "19,19,-1 18,18,1 19,18,-1"},
    {"mid10-turn", 20, kTurnDepth, kTurnWidth,
     "9,10,-1 9,13,-1 10,9,-1 10,10,1 10,11,-1 11,10,1 11,11,-1 11,12,1 12,11,1 13,12,1"},
    {"mid12-board", 20, kBoardDepth, kBoardWidth,
     "10,8,-1 10,10,-1 10,11,1 10,12,-1 11,9,1 11,10,-1 11,11,1 12,10,1 12,11,-1 13,11,1 14,12,-1 15,13,1"},
    {"mid16-15-board", 15, kBoardDepth, kBoardWidth,
     "5,9,-1 6,7,-1 6,8,-1 6,9,1 7,7,-1 7,8,1 7,9,1 8,5,-1 8,6,1 8,7,1 8,8,1 8,9,1 8,10,-1 9,6,-1 9,9,-1 10,9,1"},
    {"complete-five", 20, kTurnDepth, kTurnWidth, "5,5,1 6,5,1 7,5,1 8,5,1 9,5,-1 5,6,-1 6,6,-1 7,6,-1"},
    {"block-five", 20, kTurnDepth, kTurnWidth, "5,5,-1 6,5,-1 7,5,-1 8,5,-1 9,5,1 5,6,1 6,6,1"},
    {"extend-three", 20, kBoardDepth, kBoardWidth, "5,5,1 6,5,1 7,5,1 5,6,-1 6,7,-1"},
    {"block-three", 20, kTurnDepth, kTurnWidth, "5,5,-1 6,5,-1 7,5,-1 5,7,1 9,9,1"},
    {"block-split-three", 15, kBoardDepth, kBoardWidth, "5,5,-1 7,5,-1 8,5,-1 5,7,1 9,9,1"},
    {"small-5-turn", 5, kTurnDepth, kTurnWidth, "2,2,-1 1,1,1 3,3,-1"},
    {"small-5-board", 5, kBoardDepth, kBoardWidth, "2,2,-1"},
    {"small-7-turn", 7, kTurnDepth, kTurnWidth, "3,3,-1 3,4,1 4,4,-1 2,2,1 4,3,-1"},
    {"small-7-board", 7, kBoardDepth, kBoardWidth, "3,3,-1 2,4,1 4,4,-1 4,2,1"},
};

TEST_F(AnalysisTest, MoveAndScoreAreTheSearchesOnVariedPositions)
{
    for (const Case &c : kVaried)
        expectMatchesSearches(load(c.side, c.stones), c.depth, c.width, c.name);
}

TEST_F(AnalysisTest, MoveAndScoreAreTheSearchesThroughSelfPlayGames)
{
    const Case openings[] = {
        {"game-20", 20, 0, 0, "10,10,-1"},
        {"game-20-edge", 20, 0, 0, "0,10,-1 1,10,1"},
        {"game-15", 15, 0, 0, "7,7,-1 8,8,1 6,8,-1"},
        {"game-15-knight", 15, 0, 0, "7,7,-1 8,9,1"},
        {"game-9", 9, 0, 0, "4,4,-1"},
        {"game-7", 7, 0, 0, "3,3,-1 3,4,1"},
    };
    size_t positions = 0;
    for (const Case &c : openings) {
        const std::vector<AnalysisPosition> game = selfPlay(load(c.side, c.stones), 40);
        for (size_t ply = 0; ply < game.size(); ply++)
            expectMatchesSearches(game[ply], kTurnDepth, kTurnWidth,
                                  std::string(c.name) + " ply " + std::to_string(ply));
        positions += game.size();
    }
    EXPECT_GE(positions, 40u);  // the games must not all end at once
}

TEST_F(AnalysisTest, OneEmptyCellLeftIsTheMoveAndAFullBoardHasNone)
{
    for (int side : {5, 7, 9}) {
        useSize(side);
        AnalysisPosition p;
        p.size = side;
        mixedBoard(p.board, 3u + side, 0);
        const Coord last{side / 2, side - 2};
        p.board[last.x][last.y] = 0;
        const std::string what = "side " + std::to_string(side);
        expectMatchesSearches(p, kTurnDepth, kTurnWidth, what);
        const AnalysisResult r = analyse(p, kBoardDepth, kBoardWidth);
        EXPECT_EQ(cellText(r.move), cellText(last)) << what;
        ASSERT_EQ(r.candidateNum, 1) << what;
        EXPECT_EQ(r.lineLength, 1) << what;

        p.board[last.x][last.y] = 1;
        const AnalysisResult full = analyse(p, kTurnDepth, kTurnWidth);
        EXPECT_EQ(full.hasMove, 0) << what;
        EXPECT_EQ(full.candidateNum, 0) << what;
        EXPECT_EQ(full.lineLength, 0) << what;
        EXPECT_EQ(full.score, 0) << what;
    }
}

// Every candidate's value against the plain minimax, on small boards
// where trying every move at every node is cheap.
TEST_F(AnalysisTest, CandidateValuesAreThePlainMinimaxOfEachChild)
{
    struct Setting {
        int side, depth, width, stonePercent;
    };
    const Setting settings[] = {
        {5, 4, 6, 25}, {5, 6, 4, 15}, {7, 4, 6, 20}, {7, 6, 3, 10}, {9, 4, 5, 15}, {12, 4, 4, 8}, {20, 2, 8, 3}, {20, 4, 4, 4},
    };
    int compared = 0;
    for (const Setting &s : settings) {
        for (unsigned seed = 1; seed <= 8; seed++) {
            useSize(s.side);
            AnalysisPosition p;
            p.size = s.side;
            randomBoard(p.board, seed * 31 + s.side, s.stonePercent);
            if (countEmpty(p.board) == 0)
                continue;
            const std::string what = std::to_string(s.side) + "x" + std::to_string(s.side) + " seed " +
                                     std::to_string(seed) + " depth " + std::to_string(s.depth);
            const AnalysisResult r = analyse(p, s.depth, s.width);
            useSize(s.side);
            EXPECT_EQ(r.score, plainMinimax(p.board, s.depth, s.width, nullptr)) << what;
            if (r.reason == kNotForced || r.reason == kBlockThree) {
                int best = INT_MIN;
                Coord bestCell{-1, -1};
                for (int i = 0; i < r.candidateNum; i++) {
                    Board child;
                    std::memcpy(child, p.board, sizeof child);
                    child[r.candidates[i].cell.x][r.candidates[i].cell.y] = 1;
                    const int v = plainMinimax(child, s.depth - 1, s.width, nullptr);
                    EXPECT_EQ(r.candidates[i].value, v) << what << " candidate " << cellText(r.candidates[i].cell);
                    if (v > best) {
                        best = v;
                        bestCell = r.candidates[i].cell;
                    }
                    compared++;
                }
                EXPECT_EQ(cellText(r.move), cellText(bestCell)) << what << ": the first best candidate";
            }
            expectLineKeepsScore(p, r, s.depth, s.width, what);
        }
    }
    EXPECT_GT(compared, 200);  // the random boards must not all be forced
}

// Hand-made roots of each forced kind. The cells are read off the
// drawings, not computed: each position leaves only one cell the rule can
// name (or, for an open three, only its blocking cells).
TEST_F(AnalysisTest, ForcedRootsNameTheirRuleAndCells)
{
    struct ForcedCase {
        const char *name;
        const char *stones;
        ForcedReason reason;
        const char *cells;  // the rule's cells, in scan order
        int score;          // 0 when the candidates are searched
    };
    const ForcedCase cases[] = {
        // .OOOOX along y = 5: only 4,5 completes five.
        {"complete five", "5,5,1 6,5,1 7,5,1 8,5,1 9,5,-1 5,6,-1 6,6,-1 7,6,-1", kCompleteFive, "4,5", kWinScore},
        // Both sides have a five point: completing one's own comes first.
        {"own five before theirs", "5,5,1 6,5,1 7,5,1 8,5,1 9,5,-1 5,9,-1 6,9,-1 7,9,-1 8,9,-1 4,9,1",
         kCompleteFive, "4,5", kWinScore},
        // .XXXXO along y = 5: lost, blocked at 4,5.
        {"block five", "5,5,-1 6,5,-1 7,5,-1 8,5,-1 9,5,1 5,6,1 6,6,1", kBlockFive, "4,5", -kWinScore},
        // Their five point outranks an own open three.
        {"their five before own three", "5,5,-1 6,5,-1 7,5,-1 8,5,-1 9,5,1 5,8,1 6,8,1 7,8,1", kBlockFive, "4,5",
         -kWinScore},
        // ..OOO.. along y = 5 (x 5-7): the first four cells in scan order
        // holding the three and one empty cell are x 4-7, so the open four
        // is made at 4,5.
        {"extend three", "5,5,1 6,5,1 7,5,1 5,6,-1 6,7,-1", kExtendThree, "4,5", kWinScore},
        // ..XXX.. along y = 5: blocked at either end, the near end first.
        {"block three", "5,5,-1 6,5,-1 7,5,-1 5,7,1 9,9,1", kBlockThree, "4,5 8,5", 0},
        // .X.XX. along y = 5: the gap or either end.
        {"block split three", "5,5,-1 7,5,-1 8,5,-1 5,7,1 9,9,1", kBlockThree, "6,5 4,5 9,5", 0},
        // Nothing forced.
        {"quiet", "5,5,-1 6,6,1 7,5,-1", kNotForced, "", 0},
    };
    for (const ForcedCase &c : cases) {
        useSize(20);
        const AnalysisPosition p = load(20, c.stones);
        const AnalysisResult r = analyse(p, kTurnDepth, kTurnWidth);
        EXPECT_EQ(r.reason, c.reason) << c.name;
        std::string cells;
        for (int i = 0; i < r.reasonCellNum; i++)
            cells += (i ? " " : "") + cellText(r.reasonCells[i]);
        EXPECT_EQ(cells, c.cells) << c.name;
        if (c.score != 0) {
            // Decided at the root: one candidate, the move, the line.
            EXPECT_EQ(r.score, c.score) << c.name;
            EXPECT_EQ(cellText(r.move), c.cells) << c.name;
            ASSERT_EQ(r.candidateNum, 1) << c.name;
            EXPECT_EQ(r.candidates[0].value, c.score) << c.name;
            EXPECT_EQ(r.lineLength, 1) << c.name;
            EXPECT_EQ(r.lineEndsForced, 1) << c.name;
        } else if (c.reason == kBlockThree) {
            // The blocking cells are the candidates, in the rule's order.
            std::string cand;
            for (int i = 0; i < r.candidateNum; i++)
                cand += (i ? " " : "") + cellText(r.candidates[i].cell);
            EXPECT_EQ(cand, c.cells) << c.name;
        }
    }
}

// The analysis borrows the board size and line geometry and must hand back
// the caller's, and leave later searches as they were.
TEST_F(AnalysisTest, CallersSizeGeometryAndLaterSearchesAreUntouched)
{
    useSize(15);
    Coord savedStart[kDirections][kMaxLines];
    int savedNum[kDirections];
    std::memcpy(savedStart, start, sizeof savedStart);
    std::memcpy(savedNum, startNum, sizeof savedNum);
    const AnalysisPosition game = load(15, "7,7,-1 8,8,1 6,8,-1");
    int x1 = -1, y1 = -1;
    const int before = fastSearch(game.board, &x1, &y1, kTurnDepth, kTurnWidth, nullptr);

    const Case others[] = {
        {"small", 7, kTurnDepth, kTurnWidth, "3,3,-1 2,4,1"},
        {"large", 20, kBoardDepth, kBoardWidth, "10,10,-1"},
        {"forced", 20, kTurnDepth, kTurnWidth, "5,5,1 6,5,1 7,5,1 8,5,1"},
    };
    for (const Case &c : others) {
        analyse(load(c.side, c.stones), c.depth, c.width);
        EXPECT_EQ(size, 15) << c.name;
        EXPECT_EQ(std::memcmp(savedNum, startNum, sizeof savedNum), 0) << c.name;
        EXPECT_EQ(std::memcmp(savedStart, start, sizeof savedStart), 0) << c.name;
        int x2 = -1, y2 = -1;
        EXPECT_EQ(fastSearch(game.board, &x2, &y2, kTurnDepth, kTurnWidth, nullptr), before) << c.name;
        EXPECT_EQ(cellText(Coord{x2, y2}), cellText(Coord{x1, y1})) << c.name;
    }
}

TEST_F(AnalysisTest, RefusesSettingsOutOfRange)
{
    struct Bad {
        const char *name;
        int side, depth, width, cellValue;
    };
    const Bad cases[] = {
        {"depth 0", 20, 0, 8, 1},         {"odd depth", 20, 5, 8, 1},      {"depth too deep", 20, 18, 8, 1},
        {"width 0", 20, 6, 0, 1},         {"width too wide", 20, 6, 21, 1}, {"side 0", 0, 6, 8, 1},
        {"side too large", 21, 6, 8, 1},  {"cell value 2", 20, 6, 8, 2},
    };
    for (const Bad &b : cases) {
        AnalysisPosition p;
        p.size = b.side;
        makeBoard(p.board, {{3, 3, b.cellValue}});
        static AnalysisResult r;
        EXPECT_EQ(analysePosition(p, b.depth, b.width, &r), 0) << b.name;
        EXPECT_EQ(size, 20) << b.name;
    }
    // The edges of the ranges are accepted.
    AnalysisPosition p = load(9, "4,4,-1");
    static AnalysisResult r;
    EXPECT_EQ(analysePosition(p, 2, 1, &r), 1);
    useSize(9);
    EXPECT_EQ(analysePosition(p, kMaxAnalysisDepth, 1, &r), 1);
    expectLineKeepsScore(p, r, kMaxAnalysisDepth, 1, "deepest");
}

}  // namespace

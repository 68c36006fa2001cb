// The referee's self-play through the real binary: the training file it
// writes must tell each game's story back, position by position: one
// stone more each time, the side to move the one whose turn it is, the
// result turning over with the side, and the last mover of a won game
// seeing its win in the result and in the search's score.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine_process.h"
#include "trainingData.h"

namespace {

struct Stones {
    int count[2] = {};
};

Stones countStones(const TrainingRecord &r)
{
    Stones s;
    for (int colour = 0; colour < 2; ++colour)
        for (int x = 0; x < r.size; ++x)
            for (int y = 0; y < r.size; ++y)
                s.count[colour] += trainingHasStone(r, colour, x, y);
    return s;
}

// True when `next` is `before` with one stone more, of the colour that was
// to move in `before`.
bool followsFrom(const TrainingRecord &before, const TrainingRecord &next)
{
    int added = 0;
    for (int colour = 0; colour < 2; ++colour)
        for (int x = 0; x < before.size; ++x)
            for (int y = 0; y < before.size; ++y) {
                const bool had = trainingHasStone(before, colour, x, y), has = trainingHasStone(next, colour, x, y);
                if (had && !has)
                    return false;
                if (has && !had) {
                    if (colour != before.sideToMove - 1)
                        return false;
                    ++added;
                }
            }
    return added == 1;
}

std::vector<std::vector<TrainingRecord>> readGames(const std::string &path)
{
    std::vector<std::vector<TrainingRecord>> games;
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return games;
    TrainingRecord r;
    int status;
    while ((status = trainingRead(f, &r)) == 1) {
        if (games.empty() || !followsFrom(games.back().back(), r))
            games.emplace_back();
        games.back().push_back(r);
    }
    EXPECT_EQ(status, 0) << path;
    std::fclose(f);
    return games;
}

struct RuleCase {
    const char *name;
    int infoRule;
    int recordRule;  // StrongRule
};

using SelfPlay = ::testing::TestWithParam<RuleCase>;

TEST_P(SelfPlay, RecordsTellTheGamesBack)
{
    const RuleCase c = GetParam();
    const int kGames = 4, kMaxMoves = 16;
    const std::string path = testing::TempDir() + "selfplay-" + std::to_string(getpid()) + "-" +
                             std::to_string(c.infoRule) + ".train";
    const std::string cmd = std::string(OSTREL_REFEREE_PATH) + " --quiet --selfplay " + std::to_string(kGames) +
                            " --nodes 200 --random-moves 8 --max-moves " + std::to_string(kMaxMoves) + " --rule " + std::to_string(c.infoRule) + " --openings " +
                            OSTREL_OPENINGS_15 + " --train " + path + " 2>&1";
    std::vector<std::string> lines;
    ASSERT_EQ(runForLines(cmd, lines), 0);
    const auto games = readGames(path);
    std::remove(path.c_str());
    ASSERT_EQ(static_cast<int>(games.size()), kGames);
    size_t positions = 0;
    int won = 0;
    for (const auto &game : games) {
        positions += game.size();
        for (size_t i = 0; i < game.size(); ++i) {
            const TrainingRecord &r = game[i];
            const Stones s = countStones(r);
            EXPECT_EQ(r.size, 15);
            EXPECT_EQ(r.rule, c.recordRule);
            EXPECT_EQ(r.sideToMove, s.count[0] == s.count[1] ? 1 : 2);
            EXPECT_TRUE(s.count[0] == s.count[1] || s.count[0] == s.count[1] + 1);
            if (i > 0) {
                EXPECT_EQ(r.result, -game[i - 1].result) << "position " << i;
            }
        }
        // The last mover won with its five, and its search saw it; or, in
        // renju, black lost on a forbidden move; or the game was drawn at
        // the move limit.
        const TrainingRecord &last = game.back();
        if (last.result == 1) {
            EXPECT_GT(last.score, 0);
            ++won;
        } else if (last.result == -1) {
            EXPECT_TRUE(c.recordRule == 2 && last.sideToMove == 1);
        } else {
            EXPECT_EQ(static_cast<int>(game.size()), kMaxMoves);
        }
    }
    EXPECT_GT(won, 0) << "no game won: the results' sides are not tested";
    bool counted = false;
    for (const std::string &line : lines)
        counted = counted || line == "positions: " + std::to_string(positions) + " written to " + path;
    EXPECT_TRUE(counted) << "no line giving " << positions << " positions";
}

INSTANTIATE_TEST_SUITE_P(Rules, SelfPlay,
                         ::testing::Values(RuleCase{"freestyle", 0, 0}, RuleCase{"renju", 4, 2},
                                           RuleCase{"standard", 1, 1}),
                         [](const ::testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.name); });

}  // namespace

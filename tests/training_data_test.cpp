// The training file: records written and read back are the records
// written, shards concatenated read as one file, and a damaged file is
// refused rather than misread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "trainingData.h"

namespace {

struct Stone {
    int colour, x, y;
};

struct Case {
    int size, rule, sideToMove, result, score;
    std::vector<Stone> stones;
};

// The edges of the bit layout (first and last cell of the largest board,
// a cell on a byte boundary, the last cell of a small board), every rule,
// both sides, the three results and scores at and past the int16 ends.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {15, 0, 1, 1, 120, {{0, 7, 7}, {1, 8, 8}, {0, 7, 8}}},
        {20, 2, 2, -1, -32768, {{0, 0, 0}, {1, 19, 19}, {0, 19, 0}, {1, 0, 19}}},
        {5, 4, 1, 0, 32767, {{1, 4, 4}, {0, 0, 4}}},
        {19, 3, 2, 1, 0, {{0, 8, 0}, {0, 7, 0}, {1, 0, 2}, {1, 18, 18}}},
        {15, 1, 1, -1, -1, {}},
    };
    return all;
}

TrainingRecord recordOf(const Case &c)
{
    TrainingRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = c.size;
    r.rule = c.rule;
    r.sideToMove = c.sideToMove;
    r.result = c.result;
    r.score = c.score;
    for (const Stone &s : c.stones)
        trainingSetStone(&r, s.colour, s.x, s.y);
    return r;
}

// Every field and every cell of every board side.
void expectSame(const TrainingRecord &got, const Case &c, int index)
{
    EXPECT_EQ(got.size, c.size) << index;
    EXPECT_EQ(got.rule, c.rule) << index;
    EXPECT_EQ(got.sideToMove, c.sideToMove) << index;
    EXPECT_EQ(got.result, c.result) << index;
    EXPECT_EQ(got.score, c.score) << index;
    for (int colour = 0; colour < 2; ++colour)
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y) {
                bool placed = false;
                for (const Stone &s : c.stones)
                    placed = placed || (s.colour == colour && s.x == x && s.y == y);
                EXPECT_EQ(trainingHasStone(got, colour, x, y), placed) << index << ": " << colour << " " << x << "," << y;
            }
}

// A temporary file holding `bytes`, rewound.
FILE *fileWith(const std::vector<unsigned char> &bytes)
{
    FILE *f = std::tmpfile();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::vector<unsigned char> contents(FILE *f)
{
    std::vector<unsigned char> bytes;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(ch));
    return bytes;
}

// Two shards' files, each with its header, one after the other.
std::vector<unsigned char> twoShards()
{
    FILE *f = std::tmpfile();
    const size_t half = cases().size() / 2;
    for (size_t i = 0; i < cases().size(); ++i) {
        if (i == 0 || i == half) {
            EXPECT_TRUE(trainingWriteHeader(f));
        }
        EXPECT_TRUE(trainingWrite(f, recordOf(cases()[i])));
    }
    std::vector<unsigned char> bytes = contents(f);
    std::fclose(f);
    return bytes;
}

TEST(TrainingData, RecordsRoundTripAcrossConcatenatedShards)
{
    FILE *f = fileWith(twoShards());
    TrainingRecord got;
    for (size_t i = 0; i < cases().size(); ++i) {
        ASSERT_EQ(trainingRead(f, &got), 1) << i;
        expectSame(got, cases()[i], static_cast<int>(i));
    }
    EXPECT_EQ(trainingRead(f, &got), 0);
    std::fclose(f);
}

TEST(TrainingData, ScoresBeyondSixteenBitsAreClamped)
{
    const int scores[][2] = {{40000, 32767}, {-40000, -32768}, {32768, 32767}, {-32769, -32768}};
    for (const auto &s : scores) {
        Case c = cases()[0];
        c.score = s[0];
        FILE *f = std::tmpfile();
        trainingWriteHeader(f);
        trainingWrite(f, recordOf(c));
        std::rewind(f);
        TrainingRecord got;
        ASSERT_EQ(trainingRead(f, &got), 1);
        EXPECT_EQ(got.score, s[1]) << s[0];
        std::fclose(f);
    }
}

// The copy the merge makes: the records of both shards under one header,
// byte for byte as one writer would have written them.
TEST(TrainingData, CopyConcatenatesUnderOneHeader)
{
    FILE *in = fileWith(twoShards());
    FILE *out = std::tmpfile();
    ASSERT_TRUE(trainingWriteHeader(out));
    EXPECT_EQ(trainingCopy(in, out), static_cast<long long>(cases().size()));
    FILE *whole = std::tmpfile();
    trainingWriteHeader(whole);
    for (const Case &c : cases())
        trainingWrite(whole, recordOf(c));
    EXPECT_EQ(contents(out), contents(whole));
    for (FILE *f : {in, out, whole})
        std::fclose(f);
}

TEST(TrainingData, DamagedFilesAreRefused)
{
    const std::vector<unsigned char> good = twoShards();
    const size_t firstRecord = sizeof kTrainingMagic;
    const size_t secondHeader = firstRecord + 2 * kTrainingRecordBytes;
    struct Damage {
        const char *what;
        size_t at;          // byte changed, or the length cut to
        int value;          // -1: cut the file at `at`
    };
    const Damage damages[] = {
        {"record cut short", good.size() - 1, -1},
        {"header cut short", secondHeader + 4, -1},
        {"board side 4", firstRecord, 4},
        {"board side 21", firstRecord, 21},
        {"rule 5", firstRecord + 1, 5},
        {"side to move 0", firstRecord + 2, 0},
        {"side to move 3", firstRecord + 2, 3},
        {"result 2", firstRecord + 3, 3},
        {"a header's letter", 0, 'X'},
    };
    for (const Damage &d : damages) {
        std::vector<unsigned char> bytes = good;
        if (d.value < 0)
            bytes.resize(d.at);
        else
            bytes[d.at] = static_cast<unsigned char>(d.value);
        FILE *f = fileWith(bytes);
        TrainingRecord got;
        int status;
        while ((status = trainingRead(f, &got)) == 1) {
        }
        EXPECT_EQ(status, -1) << d.what;
        std::rewind(f);
        FILE *out = std::tmpfile();
        EXPECT_EQ(trainingCopy(f, out), -1) << d.what;
        std::fclose(out);
        std::fclose(f);
    }
}

TEST(TrainingData, OnlyATrainingFileIsRecognised)
{
    const std::vector<unsigned char> summary = {'m', 'a', 't', 'c', 'h', ':', ' ', '1', '0', ' ', 'g'};
    const std::vector<unsigned char> shortFile = {'O', 'S', 'T'};
    const struct {
        std::vector<unsigned char> bytes;
        bool is;
    } files[] = {{twoShards(), true}, {summary, false}, {shortFile, false}, {{}, false}};
    for (const auto &file : files) {
        FILE *f = fileWith(file.bytes);
        EXPECT_EQ(trainingFileIs(f), file.is) << file.bytes.size();
        EXPECT_EQ(std::ftell(f), 0L);
        std::fclose(f);
    }
}

}  // namespace

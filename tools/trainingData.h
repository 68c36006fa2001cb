// Positions to learn from: each one a fixed-size record of the board, the
// side to move, the game's result and the search's score, so that files
// written on many machines concatenate into one and a reader can seek to
// any record. Little-endian on every machine we build for.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr char kTrainingMagic[8] = {'O', 'S', 'T', 'R', 'T', 'D', '1', '\n'};
constexpr int kTrainingBoardBytes = 50; // 400 cells, a bit each
constexpr int kTrainingRecordBytes = 6 + 2 * kTrainingBoardBytes;

struct TrainingRecord {
    int size;        // board side, 5..20
    int rule;        // StrongRule
    int sideToMove;  // 1 black, 2 white
    int result;      // for the side to move: 1 won, 0 drawn, -1 lost
    int score;       // the search's score for the side to move, clamped to int16
    // Stones by colour, bit y * 20 + x (the board's own coordinates,
    // whatever its size), black [0] and white [1].
    uint8_t stones[2][kTrainingBoardBytes];
};

// A stone of `colour` (0 black, 1 white) at x, y: set and read.
void trainingSetStone(TrainingRecord *record, int colour, int x, int y);
bool trainingHasStone(const TrainingRecord &record, int colour, int x, int y);

// The file's header: written once at its start; a file of concatenated
// shards has one header per shard, and the reader skips every header it
// meets where a record would start.
bool trainingWriteHeader(FILE *file);
bool trainingWrite(FILE *file, const TrainingRecord &record);

// The next record: 1 read, 0 at the end, -1 a malformed file (a record cut
// short, a value out of range, an unknown header).
int trainingRead(FILE *file, TrainingRecord *record);

// True when the file starts with a training file's header; the file is
// left where it was.
bool trainingFileIs(FILE *file);

// Copies every record of `in` to `out` (the headers in `in` skipped, none
// written): the records copied, or -1 when `in` is malformed or `out`
// refuses a record.
long long trainingCopy(FILE *in, FILE *out);

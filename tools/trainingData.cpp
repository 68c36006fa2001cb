/*
 * Packs board positions into 106-byte records and unpacks them again. Callers set stones as bits
 * in a record; the writer then lays out the fields byte by byte, and the reader rebuilds them and
 * checks their ranges. Copying feeds the reader straight into the writer, so a record is passed on
 * only after those checks.
 */
#include "trainingData.h"

#include <cstring>

// The stride is 20 on smaller boards too: x 3, y 2 gives bit 43, which is bit 3 of byte 5.
static int bitOf(int x, int y)
{
    return y * 20 + x;
}

void trainingSetStone(TrainingRecord *record, int colour, int x, int y)
{
    const int bit = bitOf(x, y);
    record->stones[colour][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

bool trainingHasStone(const TrainingRecord &record, int colour, int x, int y)
{
    const int bit = bitOf(x, y);
    return (record.stones[colour][bit / 8] >> (bit % 8)) & 1;
}

bool trainingWriteHeader(FILE *file)
{
    return fwrite(kTrainingMagic, 1, sizeof kTrainingMagic, file) == sizeof kTrainingMagic;
}

static int clampScore(int score)
{
    return score > 32767 ? 32767 : score < -32768 ? -32768 : score;
}

bool trainingWrite(FILE *file, const TrainingRecord &record)
{
    uint8_t bytes[kTrainingRecordBytes];
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFE, stored as FE then FF.
    const unsigned score = static_cast<uint16_t>(clampScore(record.score));
    bytes[0] = static_cast<uint8_t>(record.size);
    bytes[1] = static_cast<uint8_t>(record.rule);
    bytes[2] = static_cast<uint8_t>(record.sideToMove);
    // Shifted to 0..2 so that a loss fits an unsigned byte.
    bytes[3] = static_cast<uint8_t>(record.result + 1);
    bytes[4] = static_cast<uint8_t>(score & 0xff);
    bytes[5] = static_cast<uint8_t>(score >> 8);
    memcpy(bytes + 6, record.stones, sizeof record.stones);
    return fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

// A record's first byte is its board size, 5..20; a header starts with 'O'
// (79), so the two never meet.
int trainingRead(FILE *file, TrainingRecord *record)
{
    uint8_t bytes[kTrainingRecordBytes];
    for (;;) {
        // Eight bytes are enough to tell a header from a record; if no header matches, they stay
        // in the buffer as the record's start.
        const size_t got = fread(bytes, 1, sizeof kTrainingMagic, file);
        if (got == 0)
            return 0;
        if (got < sizeof kTrainingMagic)
            return -1;
        if (memcmp(bytes, kTrainingMagic, sizeof kTrainingMagic) != 0)
            break;
    }
    const size_t rest = sizeof bytes - sizeof kTrainingMagic;
    if (fread(bytes + sizeof kTrainingMagic, 1, rest, file) != rest)
        return -1;
    record->size = bytes[0];
    record->rule = bytes[1];
    record->sideToMove = bytes[2];
    record->result = bytes[3] - 1;
    record->score = static_cast<int16_t>(static_cast<uint16_t>(bytes[4] | bytes[5] << 8));
    memcpy(record->stones, bytes + 6, sizeof record->stones);
    // The fields are already filled in when this fails, so use the record only after a return of
    // 1.
    const bool valid = record->size >= 5 && record->size <= 20 && record->rule < 5 &&
                       (record->sideToMove == 1 || record->sideToMove == 2) && bytes[3] <= 2;
    return valid ? 1 : -1;
}

bool trainingFileIs(FILE *file)
{
    char head[sizeof kTrainingMagic];
    const long at = ftell(file);
    const bool is = fread(head, 1, sizeof head, file) == sizeof head && memcmp(head, kTrainingMagic, sizeof head) == 0;
    // Seeking back also clears the end-of-file state that a short file leaves.
    fseek(file, at, SEEK_SET);
    return is;
}

long long trainingCopy(FILE *in, FILE *out)
{
    long long copied = 0;
    TrainingRecord record;
    int got;
    // Records copied before a failure remain in the output.
    while ((got = trainingRead(in, &record)) == 1) {
        if (!trainingWrite(out, record))
            return -1;
        ++copied;
    }
    return got == 0 ? copied : -1;
}

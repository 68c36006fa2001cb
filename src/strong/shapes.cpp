// Line shapes from first principles: a five is a run of five or more own
// stones through the cell, a four a shape one move from a five, and so on
// down, each found by trying every move in the line.
#include "strong/shapes.h"

#include <atomic>

#include "strong/eval.h"

uint8_t gShapeTable[2][kLineKeys];
uint8_t gShapePair[kLineKeys];
uint8_t gThreatTable[1 << 12];

constexpr int kOwn = 1;

// Whether the centre (an own stone) lies in a run of five or more.
static bool fiveThroughCentre(const int line[9])
{
    int run = 1;
    for (int i = 3; i >= 0 && line[i] == kOwn; i--)
        run++;
    for (int i = 5; i <= 8 && line[i] == kOwn; i++)
        run++;
    return run >= 5;
}

// Empty cells that would complete a five through the centre.
static int fiveMakers(int line[9])
{
    int count = 0;
    for (int i = 0; i < 9; i++) {
        if (i == 4 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        count += fiveThroughCentre(line);
        line[i] = kCellEmpty;
    }
    return count;
}

// The four level of a line with the centre played: 2 straight, 1 plain, 0.
static int fourLevel(int line[9])
{
    const int makers = fiveMakers(line);
    return makers >= 2 ? 2 : makers;
}

// The best four level one more own stone (not on the centre) gives.
static int bestFourAfterOne(int line[9])
{
    int best = 0;
    for (int i = 0; i < 9 && best < 2; i++) {
        if (i == 4 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        const int level = fourLevel(line);
        best = level > best ? level : best;
        line[i] = kCellEmpty;
    }
    return best;
}

// The best three level (2 open, 1 closed) one more own stone gives.
static int bestThreeAfterOne(int line[9])
{
    int best = 0;
    for (int i = 0; i < 9 && best < 2; i++) {
        if (i == 4 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        const int level = bestFourAfterOne(line);
        best = level > best ? level : best;
        line[i] = kCellEmpty;
    }
    return best;
}

Shape shapeOfLine(const int lineIn[9])
{
    int line[9];
    for (int i = 0; i < 9; i++)
        line[i] = lineIn[i];
    line[4] = kOwn;
    if (fiveThroughCentre(line))
        return kShapeFive;
    const int four = fourLevel(line);
    if (four)
        return four == 2 ? kShapeFourOpen : kShapeFour;
    const int three = bestFourAfterOne(line);
    if (three)
        return three == 2 ? kShapeThreeOpen : kShapeThreeClosed;
    const int two = bestThreeAfterOne(line);
    return two == 2 ? kShapeTwoOpen : two == 1 ? kShapeTwoClosed : kShapeNone;
}

// A key is real when walls only continue outwards: a wall's outer
// neighbour is a wall too.
static bool keyIsReal(const int line[9])
{
    for (int i = 1; i <= 3; i++)
        if (line[i] == kCellWall && line[i - 1] != kCellWall)
            return false;
    for (int i = 5; i <= 7; i++)
        if (line[i] == kCellWall && line[i + 1] != kCellWall)
            return false;
    return true;
}

static void fillShapes()
{
    for (int key = 0; key < kLineKeys; key++) {
        int line[9];
        line[4] = kCellEmpty;
        for (int k = -4; k <= 4; k++)
            if (k != 0)
                line[k + 4] = (key >> (2 * keySlot(k))) & 3;
        if (!keyIsReal(line)) {
            gShapeTable[0][key] = gShapeTable[1][key] = kShapeNone;
            gShapePair[key] = kShapeNone;
            continue;
        }
        gShapeTable[0][key] = shapeOfLine(line);
        // White's view: swap the stone codes so that white reads as own.
        for (int i = 0; i < 9; i++)
            if (line[i] == 1 || line[i] == 2)
                line[i] = 3 - line[i];
        gShapeTable[1][key] = shapeOfLine(line);
        gShapePair[key] = static_cast<uint8_t>(gShapeTable[0][key] | gShapeTable[1][key] << 3);
    }
}

static Threat threatOf(const int count[kShapes])
{
    if (count[kShapeFive])
        return kThreatFive;
    if (count[kShapeFourOpen])
        return kThreatFourOpen;
    if (count[kShapeFour] >= 2)
        return kThreatFourFour;
    if (count[kShapeFour])
        return count[kShapeThreeOpen] ? kThreatFourThree : kThreatFour;
    if (count[kShapeThreeOpen])
        return count[kShapeThreeOpen] >= 2 ? kThreatThreeThree : kThreatThree;
    if (count[kShapeThreeClosed] || count[kShapeTwoOpen] || count[kShapeTwoClosed])
        return kThreatLow;
    return kThreatNone;
}

static void fillThreats()
{
    for (int combo = 0; combo < (1 << 12); combo++) {
        int count[kShapes] = {};
        for (int d = 0; d < 4; d++)
            count[(combo >> (3 * d)) & 7]++;
        gThreatTable[combo] = threatOf(count);
    }
}

static bool fillTables()
{
    fillShapes();
    fillThreats();
    evalInit();
    return true;
}

void shapesInit()
{
    // Searches in other threads may start at once: the tables are filled by
    // the first, before any reads them.
    static const bool filled = fillTables();
    (void)filled;
}

// The wide lines: cells 0..10, centre 5; moves go on cells 1..9 only. A
// stone on cell 0 or 10 could only lengthen a run of five or more through
// the centre: a win before it under the kinds where six wins, and too long
// after it under the others.
constexpr int kOther = 2;

// Whether the centre (an own stone) lies in a winning row under `kind`.
static bool wideFive(const int line[11], int kind)
{
    int lo = 5, hi = 5;
    while (lo > 0 && line[lo - 1] == kOwn)
        lo--;
    while (hi < 10 && line[hi + 1] == kOwn)
        hi++;
    const int run = hi - lo + 1;
    if (run < 5)
        return false;
    if (run > 5)
        return kind == kFiveFreestyle || kind == kFiveCaro;
    // An exact five's ends lie within the line: the key tells them all.
    return kind == kFiveFreestyle || kind == kFiveExact || !(line[lo - 1] == kOther && line[hi + 1] == kOther);
}

static int wideFiveMakers(int line[11], int kind)
{
    int count = 0;
    for (int i = 1; i <= 9; i++) {
        if (i == 5 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        count += wideFive(line, kind);
        line[i] = kCellEmpty;
    }
    return count;
}

static int wideFourLevel(int line[11], int kind)
{
    const int makers = wideFiveMakers(line, kind);
    return makers >= 2 ? 2 : makers;
}

static int wideBestFourAfterOne(int line[11], int kind)
{
    int best = 0;
    for (int i = 1; i <= 9 && best < 2; i++) {
        if (i == 5 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        const int level = wideFourLevel(line, kind);
        best = level > best ? level : best;
        line[i] = kCellEmpty;
    }
    return best;
}

static int wideBestThreeAfterOne(int line[11], int kind)
{
    int best = 0;
    for (int i = 1; i <= 9 && best < 2; i++) {
        if (i == 5 || line[i] != kCellEmpty)
            continue;
        line[i] = kOwn;
        const int level = wideBestFourAfterOne(line, kind);
        best = level > best ? level : best;
        line[i] = kCellEmpty;
    }
    return best;
}

Shape shapeOfWideLine(const int lineIn[11], int kind)
{
    int line[11];
    for (int i = 0; i < 11; i++)
        line[i] = lineIn[i];
    line[5] = kOwn;
    if (wideFive(line, kind))
        return kShapeFive;
    const int four = wideFourLevel(line, kind);
    if (four)
        return four == 2 ? kShapeFourOpen : kShapeFour;
    const int three = wideBestFourAfterOne(line, kind);
    if (three)
        return three == 2 ? kShapeThreeOpen : kShapeThreeClosed;
    const int two = wideBestThreeAfterOne(line, kind);
    return two == 2 ? kShapeTwoOpen : two == 1 ? kShapeTwoClosed : kShapeNone;
}

// [kind][side][wide key]: the shape plus one, 0 until first asked for.
// Filling it all would take seconds, so a slot is filled when first read;
// searches in other threads may fill the same slot at once, with the same
// shape, so each slot is read and written whole.
static std::atomic<uint8_t> sWideShape[kFiveKinds][2][kWideKeys];

Shape wideShape(int kind, int side, uint32_t wideKey)
{
    std::atomic<uint8_t> &slot = sWideShape[kind][side][wideKey];
    const uint8_t known = slot.load(std::memory_order_relaxed);
    if (known)
        return static_cast<Shape>(known - 1);
    int line[11];
    line[5] = kCellEmpty;
    for (int k = -4; k <= 4; k++)
        if (k != 0)
            line[k + 5] = (wideKey >> (2 * keySlot(k))) & 3;
    line[0] = (wideKey >> 16) & 3;
    line[10] = (wideKey >> 18) & 3;
    int real[9];
    for (int i = 0; i < 9; i++)
        real[i] = line[i + 1];
    Shape shape = kShapeNone;
    if (keyIsReal(real) && !(line[1] == kCellWall && line[0] != kCellWall) &&
        !(line[9] == kCellWall && line[10] != kCellWall)) {
        // White's view: swap the stone codes so that white reads as own.
        if (side == 1)
            for (int i = 0; i < 11; i++)
                if (line[i] == 1 || line[i] == 2)
                    line[i] = 3 - line[i];
        shape = shapeOfWideLine(line, kind);
    }
    slot.store(static_cast<uint8_t>(shape + 1), std::memory_order_relaxed);
    return shape;
}

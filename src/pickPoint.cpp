// Candidate selection: forced-move scans, point scoring, top-N selection and
// the candidate policy.
#include "pickPoint.h"

#include <cassert>
#include <cstdio>

// Fills a ring slot that has not seen a real cell yet: neither empty nor a
// stone, so it counts for nothing.
constexpr int kSentinel = 9;

// The last N cells taken along a line, counting the empty cells and the
// stones of one side among them; the other side's stones and unfilled slots
// count for nothing.
template <int N>
struct SideWindow {
    int cache[N];
    int cacheIdx;  // the oldest cell's slot, the one the next cell replaces
    int emptyNum;
    int selfNum;
};

template <int N>
static SideWindow<N> emptyWindow()
{
    SideWindow<N> w;
    for (int &slot : w.cache)
        slot = kSentinel;
    w.cacheIdx = 0;
    w.emptyNum = 0;
    w.selfNum = 0;
    return w;
}

// Takes the next cell of the line in, dropping the oldest.
template <int N>
static void pushCell(SideWindow<N> &w, int side, int pointStatus)
{
    const int leaving = w.cache[w.cacheIdx];
    if (leaving == side)
        w.selfNum--;
    else if (leaving == 0)
        w.emptyNum--;
    w.cache[w.cacheIdx] = pointStatus;
    if (pointStatus == side)
        w.selfNum++;
    else if (pointStatus == 0)
        w.emptyNum++;
    w.cacheIdx = w.cacheIdx == N - 1 ? 0 : w.cacheIdx + 1;
}

int fivePointInLine(const int cells[], int n, int side)
{
    SideWindow<5> w = emptyWindow<5>();
    int newestEmpty = -1;
    for (int j = 0; j < n; j++) {
        pushCell(w, side, cells[j]);
        // When the window passes, the newest empty cell is its only one.
        if (cells[j] == 0)
            newestEmpty = j;
        if (w.emptyNum == 1 && w.selfNum == 4)
            return newestEmpty;
    }
    return -1;
}

int fourPointInLine(const int cells[], int n, int side, int pos[3])
{
    SideWindow<4> w = emptyWindow<4>();
    int newestEmpty = -1;
    // The line's first and last cells never enter the window: each is only
    // ever an outer neighbour.
    for (int j = 1; j + 1 < n; j++) {
        pushCell(w, side, cells[j]);
        if (cells[j] == 0)
            newestEmpty = j;
        // Three stones and one empty cell in cells j-3..j; a pass needs four
        // real cells, so j is at least 4 and both neighbours exist.
        if (w.emptyNum == 1 && w.selfNum == 3 && cells[j - 4] == 0 && cells[j + 1] == 0) {
            pos[0] = newestEmpty;
            if (side == 1)
                return 1;
            if (newestEmpty == j) {
                pos[1] = j - 4;
                return 2;
            }
            if (newestEmpty == j - 3) {
                pos[1] = j + 1;
                return 2;
            }
            pos[1] = j - 4;
            pos[2] = j + 1;
            return 3;
        }
    }
    return 0;
}

// Copies line k of direction d into cells[]; returns its length.
static int readLine(const Board &board, int d, int k, int cells[kMaxSide])
{
    const int x0 = start[d][k].x, y0 = start[d][k].y;
    const int n = lineLength(d, x0, y0);
    for (int j = 0; j < n; j++)
        cells[j] = board[x0 + j * directX[d]][y0 + j * directY[d]];
    return n;
}

static Coord cellOfLine(int d, int k, int j)
{
    return Coord{start[d][k].x + j * directX[d], start[d][k].y + j * directY[d]};
}

int searchToFivePoint(const Board &board, int side, Coord *point)
{
    for (int d = 0; d < kDirections; d++) {
        for (int k = 0; k < startNum[d]; k++) {
            int cells[kMaxSide];
            const int n = readLine(board, d, k, cells);
            const int j = fivePointInLine(cells, n, side);
            if (j >= 0) {
                *point = cellOfLine(d, k, j);
                return 1;
            }
        }
    }
    return 0;
}

int searchToFourPoint(const Board &board, int side, Coord point[3])
{
    for (int d = 0; d < kDirections; d++) {
        for (int k = 0; k < startNum[d]; k++) {
            int cells[kMaxSide], pos[3];
            const int n = readLine(board, d, k, cells);
            const int result = fourPointInLine(cells, n, side, pos);
            for (int i = 0; i < result; i++)
                point[i] = cellOfLine(d, k, pos[i]);
            if (result)
                return result;
        }
    }
    return 0;
}

// Worths of setScore. An active four-cell window with n own stones outranks
// a sleeping five-cell window with n + 1 by exactly 1, and defence lies one
// stone below attack. Counts the forced-move scans would have caught first
// have no entry.
constexpr int attackSleepScore[] = {0, 9999, 99999, 999999};     // [own stones in 5 cells]
constexpr int attackActiveScore[] = {10000, 100000, 1000000};     // [own stones in 4 cells]
constexpr int defenceSleepScore[] = {0, 0, 9999, 99999};          // [opponent stones in 5 cells]
constexpr int defenceActiveScore[] = {0, 10000, 100000};          // [opponent stones in 4 cells]
static_assert(sizeof attackSleepScore / sizeof(int) == 4, "five-cell counts 0..3");
static_assert(sizeof attackActiveScore / sizeof(int) == 3, "four-cell counts 0..2");
static_assert(sizeof defenceSleepScore / sizeof(int) == 4, "five-cell counts 0..3");
static_assert(sizeof defenceActiveScore / sizeof(int) == 3, "four-cell counts 0..2");

// Raises score[pos + i] to at least worth for the empty cells among the
// first `cells` cells of the window.
static void raiseEmpty(int score[], int pos, const int values[5], int cells, int worth)
{
    for (int i = 0; i < cells; i++)
        if (values[i] == 0)
            score[pos + i] = max(score[pos + i], worth);
}

// A table entry, or 0 for a count the table does not cover. The forced-move
// scans keep such counts away; this keeps a stray position from reading past
// a table.
template <int N>
static int worthAt(const int (&table)[N], int count)
{
    return count >= 0 && count < N ? table[count] : 0;
}

void setScoreCells(int score[], int pos, const int values[5], const PatternCount &pattern1,
                   const PatternCount &pattern2, int bothEmpty)
{
    if (pattern1.num[2] == 0)
        raiseEmpty(score, pos, values, 5, worthAt(attackSleepScore, pattern1.num[1]));
    if (pattern2.num[2] == 0 && bothEmpty)
        raiseEmpty(score, pos, values, 4, worthAt(attackActiveScore, pattern2.num[1]));
    if (pattern1.num[1] == 0)
        raiseEmpty(score, pos, values, 5, worthAt(defenceSleepScore, pattern1.num[2]));
    if (pattern2.num[1] == 0 && bothEmpty)
        raiseEmpty(score, pos, values, 4, worthAt(defenceActiveScore, pattern2.num[2]));
}

void setScore(int score[kMaxSide], int pos, const Coord fivePoint[5], const Board &board,
              const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty)
{
    int values[5];
    for (int i = 0; i < 5; i++)
        values[i] = board[fivePoint[i].x][fivePoint[i].y];
    setScoreCells(score, pos, values, pattern1, pattern2, bothEmpty);
}

void scorePoints(const Board &board, int (&score)[kMaxSide][kMaxSide])
{
    for (int x = 0; x < kMaxSide; x++)
        for (int y = 0; y < kMaxSide; y++)
            score[x][y] = 0;
    int thisScore[kMaxSide];
    walkWindows(
        board,
        [&](int, int, int) {
            for (int &s : thisScore)
                s = 0;
        },
        [&](const Window &w) {
            Coord fivePoint[5];
            for (int k = 0; k < 5; k++)
                fivePoint[4 - k] = Coord{w.x - directX[w.d] * k, w.y - directY[w.d] * k};
            setScore(thisScore, w.j - 4, fivePoint, board, w.pattern1, w.pattern2, w.bothEmpty);
        },
        [&](int d, int startX, int startY) {
            for (int j = 0;; j++) {
                const int x = startX + directX[d] * j, y = startY + directY[d] * j;
                if (!inBoard(x, y))
                    break;
                score[x][y] += thisScore[j];
            }
        });
}

int searchBestPoints(const Board &board, int side, Coord point[], int expectedNum)
{
    (void)side;  // the scoring always takes the stones valued 1 as own
    assert(expectedNum <= kMaxPickCells);
    int score[kMaxSide][kMaxSide];
    scorePoints(board, score);
    Point bestPoints[kMaxPickCells];
    const int realNum = getTopN(score, bestPoints, expectedNum);
    for (int i = 0; i < realNum; i++)
        point[i] = Coord{bestPoints[i].x, bestPoints[i].y};
    return realNum;
}

void buildMaxHeap(Point heap[], int l, int p)
{
    if (p > l) {
        printf("error: length exceeds limit(p > n).\n");
        return;
    }
    // A position without children has nothing to sift; the sift-down would
    // still load and store heap[p], one past the heap when p equals l.
    const int half = l / 2;  // positions from here on have no child
    if (p >= half)
        return;
    // The order of equal scores picks the engine's moves, so the ties here
    // are behaviour: a parent equal to its larger child still swaps, and of
    // two equal children the right one is taken. Each level's child moves
    // up into the gap; the moving item is written once.
    const Point moving = heap[p];
    while (p < half) {
        int child = 2 * p + 1;
        if (child + 1 < l && !(heap[child].value > heap[child + 1].value))
            child++;
        if (moving.value > heap[child].value)
            break;
        heap[p] = heap[child];
        p = child;
    }
    heap[p] = moving;
}

int getTopN(const int (&score)[kMaxSide][kMaxSide], Point bestPoints[], int expectedN)
{
    Point maxHeap[kMaxCells];
    int l = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            maxHeap[l++] = Point{x, y, score[x][y]};
    for (int p = l / 2 - 1; p >= 0; p--)
        buildMaxHeap(maxHeap, l, p);
    const int n = min(expectedN, l);
    for (int k = 0; k < n; k++) {
        bestPoints[k] = maxHeap[0];
        l--;
        maxHeap[0] = maxHeap[l];
        buildMaxHeap(maxHeap, l, 0);
    }
    return n;
}

int selectEmptyCells(const int (&score)[kMaxSide][kMaxSide], const Board &board, int stones, int expectedNum,
                     Coord bestPoints[])
{
    // Occupied cells score 0 and can still come out of the selection once
    // the positive cells run out. Each extraction ignores how many follow,
    // so asking for one more cell per stone and passing over the stones
    // gives the first expectedNum empty cells of the selection's order.
    const int cells = size * size;
    Point order[kMaxPickCells];
    const int n = getTopN(score, order, min(expectedNum + stones, cells));
    int num = 0;
    for (int i = 0; i < n && num < expectedNum; i++)
        if (board[order[i].x][order[i].y] == 0)
            bestPoints[num++] = Coord{order[i].x, order[i].y};
    return num;
}

int pickScoredPoints(const Board &board, int expectedNum, Coord bestPoints[])
{
    int score[kMaxSide][kMaxSide];
    scorePoints(board, score);
    return selectEmptyCells(score, board, size * size - countEmpty(board), expectedNum, bestPoints);
}

int pickPoint(const Board &board, int side, int expectedNum, Coord bestPoints[])
{
    // Forced moves, strongest first, on side 1 before side -1 whatever the
    // side to move: a five wins or must be blocked; an own open three becomes
    // an open four; an opposing open three must be blocked on one of its
    // two or three cells.
    if (searchToFivePoint(board, 1, bestPoints))
        return 1;
    if (searchToFivePoint(board, -1, bestPoints))
        return 1;
    if (searchToFourPoint(board, 1, bestPoints))
        return 1;
    const int num = searchToFourPoint(board, -1, bestPoints);
    if (num != 0)
        return num;

    // Point scoring takes the stones valued 1 as the side to move's.
    if (side == 1)
        return pickScoredPoints(board, expectedNum, bestPoints);
    Board newBoard;
    revertBoard(board, newBoard);
    return pickScoredPoints(newBoard, expectedNum, bestPoints);
}

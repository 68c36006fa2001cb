// Candidate selection: forced-move scans, point scoring, top-N selection and
// the candidate policy.
#include "pickPoint.h"

#include <cassert>
#include <cstdio>

// Fills a ring slot that has not seen a real cell yet: neither empty nor a
// stone, so it counts for nothing.
constexpr int kSentinel = 9;

int searchToFivePoint(const Board &board, int side, Coord *point)
{
    for (int d = 0; d < kDirections; d++) {
        for (int k = 0; k < startNum[d]; k++) {
            int cache[5] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
            int cacheIdx = 0, emptyNum = 0, selfNum = 0;
            for (int j = 0;; j++) {
                const int x = start[d][k].x + directX[d] * j;
                const int y = start[d][k].y + directY[d] * j;
                if (!inBoard(x, y))
                    break;
                const int pointStatus = board[x][y];
                if (cache[cacheIdx] == side)
                    selfNum--;
                else if (cache[cacheIdx] == 0)
                    emptyNum--;
                cache[cacheIdx] = pointStatus;
                if (pointStatus == side) {
                    selfNum++;
                } else if (pointStatus == 0) {
                    emptyNum++;
                    // The newest empty cell: when the window passes, it is
                    // the window's only empty cell.
                    *point = Coord{x, y};
                }
                if (emptyNum == 1 && selfNum == 4)
                    return 1;
                cacheIdx = cacheIdx > 3 ? 0 : cacheIdx + 1;
            }
        }
    }
    return 0;
}

// Which cells block the open three of a window ending at (x, y) whose empty
// cell is point[0]; left and right are the window's outer neighbours.
static int blockingCells(int d, int x, int y, Coord left, Coord right, Coord point[3])
{
    if (point[0].x == x && point[0].y == y) {
        point[1] = left;
        return 2;
    }
    if (point[0].x == x - 3 * directX[d] && point[0].y == y - 3 * directY[d]) {
        point[1] = right;
        return 2;
    }
    point[1] = left;
    point[2] = right;
    return 3;
}

int searchToFourPoint(const Board &board, int side, Coord point[3])
{
    for (int d = 0; d < kDirections; d++) {
        const int dx = directX[d], dy = directY[d];
        for (int k = 0; k < startNum[d]; k++) {
            int cache[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
            int cacheIdx = 0, emptyNum = 0, selfNum = 0;
            // The line's first and last cells never enter the window: each
            // is only ever an outer neighbour.
            for (int j = 1;; j++) {
                const int x = start[d][k].x + dx * j;
                const int y = start[d][k].y + dy * j;
                if (!inBoard(x + dx, y + dy))
                    break;
                const int pointStatus = board[x][y];
                if (cache[cacheIdx] == side)
                    selfNum--;
                else if (cache[cacheIdx] == 0)
                    emptyNum--;
                cache[cacheIdx] = pointStatus;
                if (pointStatus == side) {
                    selfNum++;
                } else if (pointStatus == 0) {
                    emptyNum++;
                    point[0] = Coord{x, y};
                }
                if (emptyNum == 1 && selfNum == 3) {
                    const Coord left{x - 4 * dx, y - 4 * dy};
                    const Coord right{x + dx, y + dy};
                    if (board[left.x][left.y] == 0 && board[right.x][right.y] == 0) {
                        if (side == 1)
                            return 1;
                        return blockingCells(d, x, y, left, right, point);
                    }
                }
                cacheIdx = cacheIdx > 2 ? 0 : cacheIdx + 1;
            }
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
static void raiseEmpty(int score[kMaxSide], int pos, const Coord fivePoint[5], const Board &board,
                       int cells, int worth)
{
    for (int i = 0; i < cells; i++)
        if (board[fivePoint[i].x][fivePoint[i].y] == 0)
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

void setScore(int score[kMaxSide], int pos, const Coord fivePoint[5], const Board &board,
              const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty)
{
    if (pattern1.num[2] == 0)
        raiseEmpty(score, pos, fivePoint, board, 5, worthAt(attackSleepScore, pattern1.num[1]));
    if (pattern2.num[2] == 0 && bothEmpty)
        raiseEmpty(score, pos, fivePoint, board, 4, worthAt(attackActiveScore, pattern2.num[1]));
    if (pattern1.num[1] == 0)
        raiseEmpty(score, pos, fivePoint, board, 5, worthAt(defenceSleepScore, pattern1.num[2]));
    if (pattern2.num[1] == 0 && bothEmpty)
        raiseEmpty(score, pos, fivePoint, board, 4, worthAt(defenceActiveScore, pattern2.num[2]));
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

static void swapPoints(Point &a, Point &b)
{
    const Point t = a;
    a = b;
    b = t;
}

void buildMaxHeap(Point heap[], int l, int p)
{
    if (p > l) {
        printf("error: length exceeds limit(p > n).\n");
        return;
    }
    if (p >= l / 2)
        return;
    if (l % 2 == 0 && p == l / 2 - 1) {  // a lone left child, itself a leaf
        if (heap[p].value > heap[2 * p + 1].value)
            return;
        swapPoints(heap[p], heap[2 * p + 1]);
        return;
    }
    // Ties go to the right child, and a parent equal to its larger child
    // still swaps: the order of equal scores picks the engine's moves.
    const int pMax = heap[2 * p + 1].value > heap[2 * p + 2].value ? 2 * p + 1 : 2 * p + 2;
    if (heap[p].value > heap[pMax].value)
        return;
    swapPoints(heap[p], heap[pMax]);
    buildMaxHeap(heap, l, pMax);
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

int pickScoredPoints(const Board &board, int expectedNum, Coord bestPoints[])
{
    // Occupied cells score 0 and can still come out of the selection once
    // the positive cells run out. Each extraction ignores how many follow,
    // so asking for one more cell per stone and passing over the stones
    // gives the first expectedNum empty cells of the selection's order.
    const int cells = size * size;
    const int stones = cells - countEmpty(board);
    Coord all[kMaxPickCells];
    const int n = searchBestPoints(board, 1, all, min(expectedNum + stones, cells));
    int num = 0;
    for (int i = 0; i < n && num < expectedNum; i++)
        if (board[all[i].x][all[i].y] == 0)
            bestPoints[num++] = all[i];
    return num;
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

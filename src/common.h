// The board model: the game board and its cell helpers, the geometry of the
// board's lines, the pattern counts of a window and the window walk shared by
// point scoring and evaluation, and a diagnostic board display.
#pragma once

constexpr int kMaxSide = 20;                       // the board array's side
constexpr int kMaxCells = kMaxSide * kMaxSide;     // cells of the largest board
constexpr int kMaxLines = 2 * kMaxSide;            // start-point slots per direction
constexpr int kDirections = 4;

// Cells are indexed [x][y]. 0 is empty, 1 a stone of the side the board is
// seen from, -1 a stone of the other side. Only the size-by-size corner of
// the array is in play.
using Board = int[kMaxSide][kMaxSide];

struct Coord {
    int x;
    int y;
};

struct Point {
    int x;
    int y;
    int value;
};

// Counts over the cells of a window: [0] empty cells, [1] stones valued 1,
// [2] stones valued -1.
struct PatternCount {
    int num[3];
};

extern int size;       // side of the in-play area, 1 to kMaxSide
extern Board gBoard;   // the game board, seen from the engine (1 = own stone)

extern const int directX[kDirections];
extern const int directY[kDirections];
extern Coord start[kDirections][kMaxLines];
extern int startNum[kDirections];

// Cell tests answer 1 or 0; a cell off the board is never empty, own or
// the opponent's. Inline: every scan asks them for every cell.
inline int inBoard(int x, int y)
{
    return x >= 0 && x < size && y >= 0 && y < size;
}

inline int isEmpty(const Board &board, int x, int y)
{
    return inBoard(x, y) && board[x][y] == 0;
}

inline int isSelf(const Board &board, int x, int y)
{
    return inBoard(x, y) && board[x][y] == 1;
}

inline int isOpponent(const Board &board, int x, int y)
{
    return inBoard(x, y) && board[x][y] == -1;
}

// The other side; turns a cell value 1 into -1 and back, and leaves 0.
inline int getOp(int side)
{
    return -side;
}

inline int max(int a, int b)
{
    return a > b ? a : b;
}

inline int min(int a, int b)
{
    return a < b ? a : b;
}

void copyBoard(const Board &board, Board &newBoard);
void revertBoard(const Board &board, Board &newBoard);
void resetBoard(Board &board);
void generateBoard(Board &board, const Coord move[], int moveNum, int firstSide);

// Number of in-play cells holding no stone.
int countEmpty(const Board &board);

// Rebuilds the line start points for the current size.
void init();
void initDirectionStartPoint();

// Slot of a cell value in a PatternCount, or -1 for anything that is not a
// cell value.
inline int patternSlot(int type)
{
    return type == 0 ? 0 : type == 1 ? 1 : type == -1 ? 2 : -1;
}

// Count a cell value entering or leaving a window; any other value is
// ignored.
inline void addOne(PatternCount &num, int type)
{
    const int slot = patternSlot(type);
    if (slot >= 0)
        num.num[slot]++;
}

inline void minusOne(PatternCount &num, int type)
{
    const int slot = patternSlot(type);
    if (slot >= 0)
        num.num[slot]--;
}

// Number of cells of the line that starts at (startX, startY) in direction d.
int lineLength(int d, int startX, int startY);

// Walks the windows of one line of n cells (n of at least 5), whose cell j
// holds cellAt(j). At every window j (4 to n-1) it calls
// onWindow(j, pattern1, pattern2, bothEmpty): pattern1 counts cells j-4..j,
// pattern2 cells j-4..j-1, and bothEmpty is 1 when cells j-5 and j both lie
// on the line and are empty. The counts are kept incrementally: one cell
// leaves and one enters each count per step.
template <typename CellAt, typename OnWindow>
void walkLineWindows(int n, CellAt cellAt, OnWindow onWindow)
{
    // The ring holds the window's five cells so the leaving cell is known
    // without reading the line again.
    int cache[5];
    int cacheIdx = 0;
    PatternCount pattern1{{0, 0, 0}}, pattern2{{0, 0, 0}};
    for (int c = 0; c < 5; c++) {
        const int pointStatus = cellAt(c);
        cache[c] = pointStatus;
        addOne(pattern1, pointStatus);
        if (c < 4)
            addOne(pattern2, pointStatus);
    }
    for (int j = 4; j < n; j++) {
        if (j != 4) {
            const int leaving = cache[cacheIdx];
            minusOne(pattern1, leaving);
            minusOne(pattern2, leaving);
            cache[cacheIdx] = cellAt(j);
            cacheIdx = cacheIdx == 4 ? 0 : cacheIdx + 1;
            addOne(pattern1, cellAt(j));
            addOne(pattern2, cellAt(j - 1));
        }
        const int bothEmpty = cellAt(j) == 0 && j >= 5 && cellAt(j - 5) == 0;
        onWindow(j, static_cast<const PatternCount &>(pattern1), static_cast<const PatternCount &>(pattern2),
                 bothEmpty);
    }
}

// What the board-wide window walk hands to its per-window step: the
// window's last cell is cell j of the line, at (x, y).
struct Window {
    int d;
    int startX, startY;
    int j;
    int x, y;
    PatternCount pattern1;  // the five cells j-4 .. j
    PatternCount pattern2;  // the four cells j-4 .. j-1
    int bothEmpty;          // cells j-5 and j both on the board and empty
};

// Walks every window of every line of five or more cells, direction 0..3,
// lines in start-table order. lineBegin(d, startX, startY) runs before a
// line's first window, onWindow(const Window &) at every window and
// lineEnd(d, startX, startY) after its last one. Point scoring and the
// evaluation both walk through here, so they always see the same windows.
template <typename LineBegin, typename OnWindow, typename LineEnd>
void walkWindows(const Board &board, LineBegin lineBegin, OnWindow onWindow, LineEnd lineEnd)
{
    for (int d = 0; d < kDirections; d++) {
        const int dx = directX[d], dy = directY[d];
        for (int k = 0; k < startNum[d]; k++) {
            Window w;
            w.d = d;
            w.startX = start[d][k].x;
            w.startY = start[d][k].y;
            if (!inBoard(w.startX + 4 * dx, w.startY + 4 * dy))
                continue;
            lineBegin(d, w.startX, w.startY);
            walkLineWindows(
                lineLength(d, w.startX, w.startY),
                [&](int j) { return board[w.startX + j * dx][w.startY + j * dy]; },
                [&](int j, const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty) {
                    w.j = j;
                    w.x = w.startX + j * dx;
                    w.y = w.startY + j * dy;
                    w.pattern1 = pattern1;
                    w.pattern2 = pattern2;
                    w.bothEmpty = bothEmpty;
                    onWindow(static_cast<const Window &>(w));
                });
            lineEnd(d, w.startX, w.startY);
        }
    }
}

// Diagnostic pictures of a board on standard output; rows run from y =
// size-1 at the top down to 0. A non-zero ifClean clears the terminal first.
void showBoard(const Board &board, int ifClean);
void showBoardWithScore(const Board &board, const int (&score)[kMaxSide][kMaxSide], int ifClean);

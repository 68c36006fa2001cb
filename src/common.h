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

int inBoard(int x, int y);
int isEmpty(const Board &board, int x, int y);
int isSelf(const Board &board, int x, int y);
int isOpponent(const Board &board, int x, int y);
int getOp(int side);
int max(int a, int b);
int min(int a, int b);

void copyBoard(const Board &board, Board &newBoard);
void revertBoard(const Board &board, Board &newBoard);
void resetBoard(Board &board);
void generateBoard(Board &board, const Coord move[], int moveNum, int firstSide);

// Number of in-play cells holding no stone.
int countEmpty(const Board &board);

// Rebuilds the line start points for the current size.
void init();
void initDirectionStartPoint();

void addOne(PatternCount &num, int type);
void minusOne(PatternCount &num, int type);

// What the window walk hands to its per-window step: the window's last cell
// is cell j of the line, at (x, y).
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
// lineEnd(d, startX, startY) after its last one. Written once so that the
// point scoring and the evaluation always see the same windows.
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

            // The ring holds the window's five cells so the leaving cell is
            // known without reading the board again.
            int cache[5];
            int cacheIdx = 0;
            w.pattern1 = PatternCount{{0, 0, 0}};
            w.pattern2 = PatternCount{{0, 0, 0}};
            for (int c = 0; c < 5; c++) {
                const int pointStatus = board[w.startX + c * dx][w.startY + c * dy];
                cache[c] = pointStatus;
                addOne(w.pattern1, pointStatus);
                if (c < 4)
                    addOne(w.pattern2, pointStatus);
            }
            for (int j = 4;; j++) {
                const int x = w.startX + j * dx, y = w.startY + j * dy;
                if (!inBoard(x, y))
                    break;
                if (j != 4) {
                    const int leaving = cache[cacheIdx];
                    minusOne(w.pattern1, leaving);
                    minusOne(w.pattern2, leaving);
                    cache[cacheIdx] = board[x][y];
                    cacheIdx = cacheIdx == 4 ? 0 : cacheIdx + 1;
                    addOne(w.pattern1, board[x][y]);
                    addOne(w.pattern2, board[x - dx][y - dy]);
                }
                w.j = j;
                w.x = x;
                w.y = y;
                w.bothEmpty = isEmpty(board, x, y) && isEmpty(board, x - 5 * dx, y - 5 * dy);
                onWindow(static_cast<const Window &>(w));
            }
            lineEnd(d, w.startX, w.startY);
        }
    }
}

// Diagnostic pictures of a board on standard output; rows run from y =
// size-1 at the top down to 0. A non-zero ifClean clears the terminal first.
void showBoard(const Board &board, int ifClean);
void showBoardWithScore(const Board &board, const int (&score)[kMaxSide][kMaxSide], int ifClean);

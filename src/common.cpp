// The board, its cell helpers, the line geometry, pattern counts and the
// board display.
#include "common.h"

#include <cassert>
#include <cstdio>

// Holds the board side and the line tables as globals that the rest of the code reads, and fills,
// copies, counts and prints boards. Setting size does not refresh the start points, so init must
// run after each change and before lines are walked. Until the first init, startNum already has
// the counts of the largest board while start holds only zero coordinates. Board helpers touch
// just the size-by-size corner and leave cells outside it as they were.
int size = kMaxSide;
Board gBoard;

// Steps of the four line directions: along x, along y, the rising diagonal
// and the falling one.
const int directX[kDirections] = {1, 0, 1, -1};
const int directY[kDirections] = {0, 1, 1, 1};
Coord start[kDirections][kMaxLines];
int startNum[kDirections] = {kMaxSide, kMaxSide, 2 * kMaxSide - 1, 2 * kMaxSide - 1};

void copyBoard(const Board &board, Board &newBoard)
{
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            newBoard[x][y] = board[x][y];
}

// Each cell depends only on itself, so both arguments may be the same board.
void revertBoard(const Board &board, Board &newBoard)
{
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            newBoard[x][y] = getOp(board[x][y]);
}

void resetBoard(Board &board)
{
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            board[x][y] = 0;
}

// Adds to the stones already present without clearing them; moves at even indexes get firstSide,
// odd ones the other side.
void generateBoard(Board &board, const Coord move[], int moveNum, int firstSide)
{
    int side = firstSide;
    for (int i = 0; i < moveNum; i++) {
        assert(inBoard(move[i].x, move[i].y));
        board[move[i].x][move[i].y] = side;
        side = getOp(side);
    }
}

int countEmpty(const Board &board)
{
    int n = 0;
    for (int x = 0; x < size; x++)
        for (int y = 0; y < size; y++)
            n += board[x][y] == 0;
    return n;
}

// Steps until it leaves the board, so the start must be the line's first cell to get its full
// length: with size 15, the rising diagonal from (3, 0) has 12.
int lineLength(int d, int startX, int startY)
{
    int n = 0;
    while (inBoard(startX + n * directX[d], startY + n * directY[d]))
        n++;
    return n;
}

void init()
{
    initDirectionStartPoint();
}

void initDirectionStartPoint()
{
    const int n = size;
    assert(n <= kMaxSide);
    for (int k = 0; k < n; k++) {
        start[0][k] = Coord{0, k};
        start[1][k] = Coord{k, 0};
        start[2][k] = Coord{k, 0};
        start[3][k] = Coord{k, 0};
    }
    // Starts at 1 because the corner at y = 0 already has a slot above. For n = 15 this fills
    // slots 15 to 28, making 29 diagonals each way.
    for (int i = 1; i < n; i++) {
        start[2][n - 1 + i] = Coord{0, i};
        start[3][n - 1 + i] = Coord{n - 1, i};
    }
    startNum[0] = n;
    startNum[1] = n;
    startNum[2] = 2 * n - 1;
    startNum[3] = 2 * n - 1;
}

// Erase the screen and home the cursor; an escape sequence rather than a
// shell command, so the display never runs another program.
static void clearConsole()
{
    fputs("\033[2J\033[H", stdout);
}

static const char *cellMark(int value, const char *empty, const char *own, const char *other)
{
    switch (value) {
    case 0: return empty;
    case 1: return own;
    case -1: return other;
    default: return "";
    }
}

void showBoard(const Board &board, int ifClean)
{
    if (ifClean)
        clearConsole();
    printf("\n");
    for (int y = size - 1; y >= 0; y--) {
        printf("%2d  ", y);
        for (int x = 0; x < size; x++)
            fputs(cellMark(board[x][y], " . ", " O ", " X "), stdout);
        printf("\n");
    }
    printf("    ");
    for (int x = 0; x < size; x++)
        printf("%2d ", x);
    printf("\n\n");
}

void showBoardWithScore(const Board &board, const int (&score)[kMaxSide][kMaxSide], int ifClean)
{
    if (ifClean)
        clearConsole();
    printf("\n");
    // Marks, scores and labels use nine characters per column; a score longer than seven pushes
    // its row right.
    for (int y = size - 1; y >= 0; y--) {
        printf("\n%2d  ", y);
        for (int x = 0; x < size; x++)
            printf("   %s   ", cellMark(board[x][y], "[.]", "[O]", "[X]"));
        printf("\n   ");
        for (int x = 0; x < size; x++)
            printf(" %7d ", score[x][y]);
        printf("\n");
    }
    printf("    ");
    for (int x = 0; x < size; x++)
        printf("   %2d    ", x);
    printf("\n\n");
}

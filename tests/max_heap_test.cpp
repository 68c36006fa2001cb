// The sift-down step of the top-N selection at the heap's edge (a position
// with no child leaves the heap, and everything past it, alone), and the
// selection without the whole heap, which must keep the heap's order.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "pickPoint.h"
#include "test_board.h"
#include "topSelection.h"

namespace {

// A heap of l items whose last item ends exactly where an inaccessible page
// begins, so a load or store one past the heap faults in every build.
struct GuardedHeap {
    char *pages = nullptr;
    size_t pageSize = 0;
    Point *heap = nullptr;

    explicit GuardedHeap(int l)
    {
        pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *m = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return;
        pages = static_cast<char *>(m);
        if (mprotect(pages + pageSize, pageSize, PROT_NONE) != 0)
            return;
        heap = reinterpret_cast<Point *>(pages + pageSize - l * sizeof(Point));
    }
    ~GuardedHeap()
    {
        if (pages)
            munmap(pages, 2 * pageSize);
    }
};

TEST(MaxHeap, PositionAtOrPastTheLastParentLeavesHeapUntouched)
{
    struct Case {
        int l;
        int p;
    };
    // p equal to l is the position just past the heap; l / 2 .. l - 1 are
    // the leaves.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 7}, {1, 0}, {2, 1}, {7, 3}, {7, 6}, {8, 4}};
    for (const Case &c : cases) {
        GuardedHeap g(c.l);
        ASSERT_NE(g.heap, nullptr);
        for (int i = 0; i < c.l; i++)
            g.heap[i] = Point{i, 2 * i, 10 + i};  // every parent below its children
        Point before[8];
        memcpy(before, g.heap, c.l * sizeof(Point));
        testing::internal::CaptureStdout();
        buildMaxHeap(g.heap, c.l, c.p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "l " << c.l << " p " << c.p;
        EXPECT_EQ(memcmp(before, g.heap, c.l * sizeof(Point)), 0) << "l " << c.l << " p " << c.p;
    }
}

TEST(MaxHeap, LastParentStillSiftsAtTheEdge)
{
    // l 8: position 3 has the lone child 7, the heap's last item, which
    // ends at the guard page.
    GuardedHeap g(8);
    ASSERT_NE(g.heap, nullptr);
    for (int i = 0; i < 8; i++)
        g.heap[i] = Point{i, 0, i == 7 ? 50 : 1};
    buildMaxHeap(g.heap, 8, 3);
    EXPECT_EQ(g.heap[3].value, 50);
    EXPECT_EQ(g.heap[3].x, 7);
    EXPECT_EQ(g.heap[7].x, 3);
}

using TopSelectionTest = SizedBoardTest;

// topInHeapOrder must give getTopN's order exactly, ties included, for
// grids that tie everywhere, at the last place or nowhere, from the pool
// of every positive cell or of only those reaching the threshold; with
// more high cells than it takes, it must refuse.
TEST_F(TopSelectionTest, TopInHeapOrderKeepsTheHeapsTieOrder)
{
    struct Case {
        const char *what;
        int side;
        int levels;       // distinct scores drawn from, 1..levels times `step`
        int step;
        int zeroPercent;  // cells scoring 0
        int stonePercent; // occupied cells (scoring 0)
    };
    const Case cases[] = {
        {"one score everywhere", 20, 1, 10000, 0, 0},
        {"a few scores, many ties", 20, 3, 10000, 10, 5},
        {"ties near the top", 15, 6, 9999, 30, 10},
        {"mostly distinct", 20, 100000, 1, 0, 10},
        {"mostly zero", 20, 4, 10000, 95, 20},
        {"small board", 7, 2, 10000, 20, 30},
        {"few positive cells", 9, 3, 100, 90, 60},
    };
    int compared = 0, refused = 0;
    for (const Case &c : cases) {
        useSize(c.side);
        for (unsigned seed = 1; seed <= 25; seed++) {
            Board board = {};
            int score[kMaxSide][kMaxSide] = {};
            unsigned r = seed * 2654435761u + c.side;
            int stones = 0;
            for (int x = 0; x < size; x++)
                for (int y = 0; y < size; y++) {
                    r = r * 1103515245u + 12345u;
                    if (static_cast<int>((r >> 8) % 100) < c.stonePercent) {
                        board[x][y] = (r >> 4) & 1 ? 1 : -1;
                        stones++;
                        continue;  // occupied cells score 0
                    }
                    r = r * 1103515245u + 12345u;
                    if (static_cast<int>((r >> 8) % 100) < c.zeroPercent)
                        continue;
                    r = r * 1103515245u + 12345u;
                    score[x][y] = (1 + static_cast<int>((r >> 8) % c.levels)) * c.step;
                }
            static GridCells positive, pool;
            positiveCells(score, positive);
            for (int wanted : {1, 2, 8, 10, 20}) {
                // The threshold must be above 0: with too few positive
                // cells the places reach the zeros, which only the heap
                // orders.
                if (positive.num <= wanted)
                    continue;
                int threshold = 0, next = 0;
                rankScores(positive, wanted, &threshold, &next);
                ASSERT_GT(threshold, 0);
                if (seed % 2 == 0)
                    pool = positive;
                else
                    cellsAtLeast(score, threshold, pool);
                int high = 0;
                for (int i = 0; i < positive.num; i++)
                    high += positive.value[i] >= threshold;
                Coord fast[kMaxWidth], literal[kMaxPickCells];
                const bool taken = topInHeapOrder(pool, threshold, wanted, fast);
                ASSERT_EQ(taken, high <= kMaxHighCells) << c.what << " seed " << seed << " wanted " << wanted;
                if (!taken) {
                    refused++;
                    continue;
                }
                compared++;
                // Every positive cell is empty, so the first places of the
                // heap are the first empty cells.
                ASSERT_EQ(selectEmptyCells(score, board, stones, wanted, literal), wanted) << c.what;
                for (int i = 0; i < wanted; i++) {
                    EXPECT_EQ(fast[i].x, literal[i].x) << c.what << " seed " << seed << " wanted " << wanted << " place " << i;
                    EXPECT_EQ(fast[i].y, literal[i].y) << c.what << " seed " << seed << " wanted " << wanted << " place " << i;
                }
            }
        }
    }
    // Both paths ran: the comparisons above did not all fall through.
    EXPECT_GT(compared, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace

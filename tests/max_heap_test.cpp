// The sift-down step of the top-N selection at the heap's edge: a position
// with no child leaves the heap, and everything past it, alone.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "pickPoint.h"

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

}  // namespace

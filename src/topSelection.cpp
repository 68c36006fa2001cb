// The selection without the whole heap.
//
// getTopN heapifies every cell and extracts the best; equal scores leave in
// an order only the heap's moves decide. Call the cells scoring at least T
// high and the rest low. In a max-heap nothing below a low item is high, so
// a sift-down stops changing where high items sit as soon as the moving
// item and the larger child are both low; and a comparison between a high
// and a low item goes the same way whatever the low score. So the high
// items take exactly the same places in a heap where every low item is one
// and the same value below T, and the heap's first extractions (all high)
// come out in the same order. With T the score of the last place wanted,
// the high cells are few, and only the heap positions above them are
// worked.
#include "topSelection.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kLow = -1;  // every low item, below all scores

// A heap over the in-play cells' positions (x * size + y, getTopN's order)
// in which every low item holds kLow.
struct SparseHeap {
    int value[kMaxCells + 1];  // one past the largest heap, read but never chosen
    uint16_t cell[kMaxCells];  // x << 8 | y
};
SparseHeap sHeap;

inline void heapPut(int p, int value, uint16_t cell)
{
    sHeap.value[p] = value;
    sHeap.cell[p] = cell;
}

// getTopN's sift-down (buildMaxHeap: the right child on a tie, a parent
// equal to its larger child swaps), stopped where only low items would
// move.
void siftSparse(int p, int l)
{
    const int moving = sHeap.value[p];
    const uint16_t movingCell = sHeap.cell[p];
    // A low item stops where both children are low, a high one where the
    // larger child is below it (low items are below every high one).
    const int stop = max(moving, 0);
    const int half = l / 2;
    while (p < half) {
        // The larger child, the right one on a tie; chosen by arithmetic,
        // as the comparison goes either way about equally often.
        const int left = 2 * p + 1;
        const int leftValue = sHeap.value[left];
        const int rightValue = left + 1 < l ? sHeap.value[left + 1] : INT_MIN;
        const int right = rightValue >= leftValue;
        const int child = left + right;
        const int childValue = right ? rightValue : leftValue;
        if (childValue < stop)
            break;
        heapPut(p, childValue, sHeap.cell[child]);
        p = child;
    }
    heapPut(p, moving, movingCell);
}

}  // namespace

void positiveCells(const int (&score)[kMaxSide][kMaxSide], GridCells &c)
{
    const int *flat = &score[0][0];
    c.num = 0;
    for (int i = 0; i < kMaxCells; i++)
        if (flat[i] > 0) {
            c.cell[c.num] = static_cast<uint16_t>(i);
            c.value[c.num++] = flat[i];
        }
}

void cellsAtLeast(const int (&score)[kMaxSide][kMaxSide], int bound, GridCells &c)
{
    assert(bound > 0 && reinterpret_cast<uintptr_t>(&score) % 16 == 0);
    const int *flat = static_cast<const int *>(__builtin_assume_aligned(&score[0][0], 16));
    c.num = 0;
    // Eight cells at a time, compared as two vectors of four, with a branch
    // only on the few groups that hold such a cell.
    using Int4 = int __attribute__((vector_size(16)));
    const int end = gridEnd();
    for (int b = 0; b < end; b += 8) {
        Int4 low, high;
        memcpy(&low, flat + b, sizeof low);
        memcpy(&high, flat + b + 4, sizeof high);
        const Int4 hit = (low >= bound) | (high >= bound);
        uint64_t halves[2];
        memcpy(halves, &hit, sizeof halves);
        if (!(halves[0] | halves[1]))
            continue;
        // Written whatever the score and kept only when it reaches the
        // bound: a branch per cell would be mispredicted about as often.
        int num = c.num;
        for (int k = 0; k < 8; k++) {
            const int v = flat[b + k];
            c.cell[num] = static_cast<uint16_t>(b + k);
            c.value[num] = v;
            num += v >= bound;
        }
        c.num = num;
    }
}

void rankScores(const GridCells &c, int rank, int *atRank, int *afterRank)
{
    int copy[kMaxCells];
    for (int i = 0; i < c.num; i++)
        copy[i] = c.value[i];
    std::nth_element(copy, copy + rank - 1, copy + c.num, [](int a, int b) { return a > b; });
    *atRank = copy[rank - 1];
    *afterRank = *std::max_element(copy + rank, copy + c.num);
}

bool topInHeapOrder(const GridCells &c, int threshold, int expectedNum, Coord bestPoints[])
{
    const int l = size * size;
    memset(sHeap.value, 0xff, sizeof(int) * l);  // kLow everywhere
    static_assert(kLow == -1, "the fill writes all-ones bytes");
    constexpr int kParentWords = (kMaxCells / 2 + 63) / 64;
    uint64_t parents[kParentWords] = {};  // positions whose sift-down can move a high item
    int high = 0;
    for (int i = 0; i < c.num; i++) {
        if (c.value[i] < threshold)
            continue;
        if (++high > kMaxHighCells)
            return false;
        const int x = c.cell[i] / kMaxSide, y = c.cell[i] % kMaxSide, p = x * size + y;
        heapPut(p, c.value[i], static_cast<uint16_t>(x << 8 | y));
        if (p > 0)
            parents[(p - 1) / 2 / 64] |= 1ULL << ((p - 1) / 2 % 64);
    }
    // getTopN's build sifts every position from the last parent down to 0;
    // only those with a high child can move a high item. A sift leaves high
    // items below p only at positions whose parents were already sifted, so
    // p's own parent is the one position it can add.
    for (int w = kParentWords - 1; w >= 0; w--)
        while (parents[w]) {
            const int p = w * 64 + 63 - __builtin_clzll(parents[w]);
            parents[w] &= ~(1ULL << (p % 64));
            siftSparse(p, l);
            if (p > 0 && sHeap.value[p] != kLow)
                parents[(p - 1) / 2 / 64] |= 1ULL << ((p - 1) / 2 % 64);
        }
    // Every high item lies above every low one, so the first expectedNum
    // extractions, all at or above the threshold, are the answer.
    int left = l;
    for (int k = 0; k < expectedNum; k++) {
        assert(sHeap.value[0] != kLow);
        const uint16_t top = sHeap.cell[0];
        bestPoints[k] = Coord{top >> 8, top & 0xff};
        left--;
        heapPut(0, sHeap.value[left], sHeap.cell[left]);
        siftSparse(0, left);
    }
    return true;
}

// Victory by continuous threats: the side to move plays fours and open
// threes; a four has one answer, an open three the cells that stop its
// straight four and the defender's own fours. Bounded by a node budget, so
// a failure proves nothing.
#pragma once

#include "strong/clock.h"
#include "strong/position.h"

struct SearchContext;

struct VctEntry {
    uint64_t key;
    int depth;
};

constexpr int kVctTableBits = 16;

// The positions already shown to fail at a given depth, read under a salt
// of each think's own as the VCF's table is.
struct VctTable {
    VctEntry entry[1 << kVctTableBits];
    uint64_t salt;
};

// Forgets the proved failures (a think starts with this).
void vctClear(SearchContext *ctx);

// Whether the side to move wins, in `ctx`'s tables, by at most `maxThreats` threats, spending at
// most `maxNodes` nodes (0: no limit) and stopping at `deadlineMs` on
// clockNowMs() (kNoDeadline: none). On a win `firstMove` gets the first
// threat. `nodes` counts the nodes spent.
bool vctSolve(SearchContext *ctx, Position *pos, int maxThreats, long long maxNodes, int *firstMove, long long *nodes,
              long long deadlineMs = kNoDeadline);

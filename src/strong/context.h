// Everything one of Ostrel Strong's searches changes as it runs, in one
// record, so that searches in two threads, each with its own, never touch
// each other. What they share is read only: the shape, threat and worth
// tables, the hash keys and the reductions, each filled once by whichever
// search comes first.
#pragma once

#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong.h"
#include "strong/vcf.h"
#include "strong/vct.h"

// A context all zeroes (a static one) is ready: its first think sizes its
// table. The table is its one block of heap memory, given back by
// strongReleaseContext. Some 6 MB without the table, so not for a stack.
struct SearchContext {
    SearchTable table;
    SearchState state;
    VcfTable vcf;
    VctTable vct;
    ForbiddenCache forbiddenCache; // the root's verdicts, and its searches'
    // Match time used since the last time_left, or since the game began
    // when none has come.
    long long matchUsedMs;
    // One think's root and what it may play there.
    Position root;
    bool rootForbidden[kPadCells]; // [cell]: renju black's forbidden cells, by the full check
    bool excluding;                // the caller leaves cells out of the root
    bool excluded[kPadCells];      // [cell]: the cells left out, when excluding
    bool rootAllowed[kPadCells];   // [cell]: the root's moves, when the think limits them
};

// The context the engine's own calls (strongThink, strongNewGame, ...)
// search in.
SearchContext *strongDefaultContext();

// Victory by continuous fours: the side to move plays only fours, each
// answered by the one block the defender has, until a five or a four the
// defender cannot stop.
#pragma once

#include "strong/clock.h"
#include "strong/position.h"

struct SearchContext;

constexpr int kVcfMaxLine = 64;

// A proof: attacker and defender moves alternating, the last the
// attacker's five, or under renju a four whose only block is forbidden to
// the defender.
struct VcfLine {
    int length;
    int cells[kVcfMaxLine];
};

// Failures only: a win is rebuilt each time so its proof line comes back.
struct VcfEntry {
    uint64_t key;
    int depth;
};

constexpr int kVcfTableBits = 18;

// The positions already shown to fail at a given depth. Each think reads
// the table under a salt of its own, so that clearing is a new salt rather
// than a pass over the table: on a busy machine faulting the table's pages
// in at every think's start cost tens of milliseconds. An entry of another
// think matches only if 64-bit keys collide.
struct VcfTable {
    VcfEntry entry[1 << kVcfTableBits];
    uint64_t salt;
};

// Forgets the proved failures; a think starts with this so that every
// answer depends on the position alone.
void vcfClear(SearchContext *ctx);

// Whether the side to move wins, in `ctx`'s table, by at most `maxFours` fours (the five not
// counted), spending at most `maxNodes` tried fours (0: no limit) and
// stopping at `deadlineMs` on clockNowMs() (kNoDeadline: none). On a win
// `line` (when not null) gets the proof. `nodes` counts the fours tried.
bool vcfSolve(SearchContext *ctx, Position *pos, int maxFours, long long maxNodes, VcfLine *line, long long *nodes,
              long long deadlineMs = kNoDeadline);

// The fours that count towards a VCF: cells where `side` makes a four or
// better, and for renju's black the flagged cells that may hold one (zero
// means surely none).
inline int foursOf(const Position &pos, int side)
{
    const int *count = pos.threatCount[side];
    return count[kThreatFour] + count[kThreatFourThree] + count[kThreatFourFour] + count[kThreatFourOpen] +
           count[kThreatFive] + (side == pos.renjuBlack ? pos.flaggedFours : 0);
}

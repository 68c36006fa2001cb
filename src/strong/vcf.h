// Victory by continuous fours: the side to move plays only fours, each
// answered by the one block the defender has, until a five or a four the
// defender cannot stop.
#pragma once

#include "strong/clock.h"
#include "strong/position.h"

constexpr int kVcfMaxLine = 64;

// A proof: attacker and defender moves alternating, the last the
// attacker's five, or under renju a four whose only block is forbidden to
// the defender.
struct VcfLine {
    int length;
    int cells[kVcfMaxLine];
};

// Forgets the proved failures; a think starts with this so that every
// answer depends on the position alone.
void vcfClear();

// Whether the side to move wins by at most `maxFours` fours (the five not
// counted), spending at most `maxNodes` tried fours (0: no limit) and
// stopping at `deadlineMs` on clockNowMs() (kNoDeadline: none). On a win
// `line` (when not null) gets the proof. `nodes` counts the fours tried.
bool vcfSolve(Position *pos, int maxFours, long long maxNodes, VcfLine *line, long long *nodes,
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

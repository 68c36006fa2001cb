// Victory by continuous threats: the side to move plays fours and open
// threes; a four has one answer, an open three the cells that stop its
// straight four and the defender's own fours. Bounded by a node budget, so
// a failure proves nothing.
#pragma once

#include "strong/clock.h"
#include "strong/position.h"

// Forgets the proved failures (a think starts with this).
void vctClear();

// Whether the side to move wins by at most `maxThreats` threats, spending at
// most `maxNodes` nodes (0: no limit) and stopping at `deadlineMs` on
// clockNowMs() (kNoDeadline: none). On a win `firstMove` gets the first
// threat. `nodes` counts the nodes spent.
bool vctSolve(Position *pos, int maxThreats, long long maxNodes, int *firstMove, long long *nodes,
              long long deadlineMs = kNoDeadline);

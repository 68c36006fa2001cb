// The move picker: a cursor over the moves of one node, the table's move
// first, then the rest best first, narrowed to the forced replies when a
// five or a straight four is threatened.
#pragma once

#include "strong/position.h"

struct MovePick {
    int ttMove;
    int count;
    int next;
    bool ttTried;
    bool forced; // only the replies to a threat are listed
    bool sorted; // the moves left are in order: no more selection
    int cells[kMaxCells];
    int scores[kMaxCells];
};

// Ordering help from the search: two killers of this ply and the history
// of the side to move ([cell]).
struct PickHints {
    int ttMove;
    int killer[2];
    const int *history;
};

// Lists the moves of the side to move in `pos`.
void pickStart(MovePick *pick, const Position &pos, const PickHints &hints);

// The next move, or kNoCell when all have been given.
int pickNext(MovePick *pick);

// What the opponent threatens: 2 a five next move, 1 a straight four next
// move, 0 neither.
int threatLevel(const Position &pos);

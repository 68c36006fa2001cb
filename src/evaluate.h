// Static evaluation: one signed score for a whole position.
#pragma once

#include "common.h"
#include "settings.h"

// Scores one window from the side whose stones are 1: positive for an open
// run of own stones, negative for the other side's, 0 otherwise.
int getScore(const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty);

// Scores the whole position from the side whose stones are 1 on `board`;
// within kEvalBound, and within kLeafEvalBound at the search's leaves.
int evaluate(const Board &board);

// Along one line, holds the strongest window score of a run and settles it
// three windows after it was last taken. Shared by every user of the line
// evaluation so that they cannot drift apart.
struct HeldScore {
    int cd;         // windows left before the held score settles, 0 to 3
    int rowScore;   // sum of the scores settled on this line
    int lastScore;  // the held score, 0 when nothing is held
};

inline void heldScoreWindow(HeldScore &held, int thisScore)
{
    // A held score gives way only to a stronger one of the same sign.
    if ((held.lastScore >= 0 && thisScore > held.lastScore) ||
        (held.lastScore <= 0 && thisScore < held.lastScore)) {
        held.lastScore = thisScore;
        held.cd = 3;
    }
    if (held.cd == 0) {
        held.rowScore += held.lastScore;
        held.lastScore = 0;
    }
    if (held.cd > 0)
        held.cd--;
}

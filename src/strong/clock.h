// Ostrel Strong's clock: how long a think may take, and the time read for it.
#pragma once

#include "strong.h"

// The think time of one move: the search may stop once a finished iteration
// has passed softMs, and must stop at hardMs whatever it is doing. Both are
// measured from the start of the think, and softMs <= hardMs.
struct TimePlan {
    long long softMs;
    long long hardMs;
};

// The plan for a move with `stones` stones already on a board of `cells`
// cells, under `limits`:
// - a turn limit gives a hard limit of the turn less a margin, and a soft
//   one of 60% of that; a turn time of 0 gives a plan of 0: the engine
//   answers with the best it knows at once;
// - a match limit shares what is left of it (time_left, or the whole match
//   before the first time_left) over the moves still to come, with a hard
//   limit of a few shares; with a turn limit too, the smaller of each wins;
// - with neither, about a second.
// A negative time counts as not given.
TimePlan planTime(const StrongLimits &limits, int stones, int cells);

// Milliseconds on a monotonic clock. Tests may replace the clock with their
// own; null puts the real one back.
long long clockNowMs();
void clockSetSource(long long (*nowMs)());

// Ostrel Strong's clock: how long a think may take, and the time read for it.
#pragma once

#include "strong.h"

// The think time of one move: the search may stop once a finished iteration
// has passed softMs, and must stop at hardMs whatever it is doing. Both are
// measured from the start of the think.
struct TimePlan {
    long long softMs;
    long long hardMs;
};

// The plan for a move with `stones` stones already on a board of `cells`
// cells, under `limits`. A turn time of 0 gives a plan of 0: the engine
// answers with the best it knows at once.
TimePlan planTime(const StrongLimits &limits, int stones, int cells);

// Milliseconds on a monotonic clock. Tests may replace the clock with their
// own; null puts the real one back.
long long clockNowMs();
void clockSetSource(long long (*nowMs)());

// Static evaluation over the windows of every line.
#include "evaluate.h"

constexpr int sleepScore[] = {0, 1000, 10000, 100000, 1000000};  // [stones in 5 cells]
constexpr int activeScore[] = {0, 10000, 100000, 1000000};       // [stones in 4 cells]
static_assert(sizeof sleepScore / sizeof(int) == 5, "five-cell counts 0..4");
static_assert(sizeof activeScore / sizeof(int) == 4, "four-cell counts 0..3");
// The bounds in settings.h rest on these: a four (four stones in five
// cells) and an open three score the most, every other window a tenth of it
// at most (the tables rise with the count).
static_assert(sleepScore[4] == kMaxWindowScore && activeScore[3] == kMaxWindowScore, "a four, an open three");
static_assert(sleepScore[3] <= kMaxQuietWindowScore && activeScore[2] <= kMaxQuietWindowScore,
              "any other window");

// A table entry, or 0 past its end. An open four (a four-cell count of 4)
// never reaches the evaluation inside the search, which has already found
// its five point; elsewhere it scores as the sleeping four.
template <int N>
static int scoreAt(const int (&table)[N], int count)
{
    return count >= 0 && count < N ? table[count] : 0;
}

int getScore(const PatternCount &pattern1, const PatternCount &pattern2, int bothEmpty)
{
    int score = 0;
    if (pattern1.num[2] == 0)
        score = scoreAt(sleepScore, pattern1.num[1]);
    if (pattern2.num[2] == 0 && bothEmpty)
        return max(score, scoreAt(activeScore, pattern2.num[1]));
    if (pattern1.num[1] == 0)
        score = scoreAt(sleepScore, pattern1.num[2]);
    if (pattern2.num[1] == 0 && bothEmpty)
        return -max(score, scoreAt(activeScore, pattern2.num[2]));
    return 0;
}

int evaluate(const Board &board)
{
    int score = 0;
    HeldScore held{0, 0, 0};
    walkWindows(
        board,
        [&](int, int, int) { held = HeldScore{0, 0, 0}; },
        [&](const Window &w) { heldScoreWindow(held, getScore(w.pattern1, w.pattern2, w.bothEmpty)); },
        [&](int, int, int) { score += held.rowScore + held.lastScore; });
    return score;
}

// Fuzz target: Ostrel Strong's think on any position under any rule.
//
// The input is read as a board side (1 to 20), a rule, a think time and a
// list of cells; the cells are played in turn from an empty board, skipping any
// that is taken or would leave five in a row by the rule's own judge (the
// tools' checks, not the engine's). The engine then thinks for the side to
// move on a short clock: a fixed depth would leave the root's threat
// searches their full budgets, seconds under the sanitizers. Checks on
// every input:
//   - the move is an empty cell of the board;
//   - under renju, black's move is not forbidden by the tools' judge;
//   - the board the engine was given is left as it was;
//   - a think that runs past its time (libFuzzer's -timeout) is a hang.
// Any mismatch aborts with a message on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "gameRules.h"
#include "strong/strong.h"

namespace {

[[noreturn]] void fail(const char *what, int x, int y)
{
    fprintf(stderr, "strong think check failed: %s (%d,%d)\n", what, x, y);
    abort();
}

// [input byte % kRuleChoices]: the INFO rule bits each rule is asked for by.
constexpr int kRuleBits[] = {0, 1, 4, 8, 9};
constexpr int kRuleChoices = sizeof(kRuleBits) / sizeof(kRuleBits[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t bytes)
{
    if (bytes < 3)
        return 0;
    const int side = 1 + data[0] % kMaxSide;
    const int ruleBits = kRuleBits[data[1] % kRuleChoices];
    const int turnMs = 40 + data[2] % 4 * 20;
    const GameRule rule = gameRuleOf(ruleBits);

    ToolBoard judge;
    judge.size = side;
    int stones = 0;
    for (size_t i = 3; i + 1 < bytes && stones < side * side - 1; i += 2) {
        const int x = data[i] % side, y = data[i + 1] % side;
        if (judge.cell[x][y] != 0)
            continue;
        const int colour = stones % 2 == 0 ? 1 : 2;
        if (colour == 1 && rule == kGameRenju && renjuForbiddenMove(judge, x, y, 1))
            continue;
        judge.cell[x][y] = colour;
        if (winsUnderRule(judge, x, y, rule, 1)) {
            judge.cell[x][y] = 0;
            continue;
        }
        stones++;
    }

    // The side to move's stones are 1: black's when the count is even.
    const int toMove = stones % 2 == 0 ? 1 : 2;
    static Board board;
    memset(board, 0, sizeof board);
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++)
            if (judge.cell[x][y] != 0)
                board[x][y] = judge.cell[x][y] == toMove ? 1 : -1;
    static Board given;
    memcpy(given, board, sizeof board);

    size = side;
    StrongLimits limits{};
    limits.turnMs = turnMs;
    limits.matchMs = 0;
    limits.timeLeftMs = -1;
    limits.memoryBytes = 1 << 20;
    limits.rule = strongRuleOf(ruleBits);
    strongNewGame();
    StrongResult first;
    strongThink(board, limits, &first);
    const Coord m = first.move;
    if (m.x < 0 || m.y < 0 || m.x >= side || m.y >= side || board[m.x][m.y] != 0)
        fail("the move is not an empty cell of the board", m.x, m.y);
    if (memcmp(board, given, sizeof board) != 0)
        fail("the think changed the board it was given", m.x, m.y);
    if (rule == kGameRenju && toMove == 1 && renjuForbiddenMove(judge, m.x, m.y, 1)) {
        // Black may still have to: every empty cell forbidden.
        bool anyLegal = false;
        for (int x = 0; x < side && !anyLegal; x++)
            for (int y = 0; y < side && !anyLegal; y++)
                anyLegal = judge.cell[x][y] == 0 && !renjuForbiddenMove(judge, x, y, 1);
        if (anyLegal)
            fail("black's move is forbidden under renju", m.x, m.y);
    }
    size = kMaxSide;
    return 0;
}

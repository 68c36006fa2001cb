// Every value Ostrel Strong judges by, in one place: the worths of the line
// shapes and the bonuses of their combinations (per rule, from the
// generated tables), how the side to move's worth is weighed against the
// other's, the move ordering's weights and the search's margins. Changing
// any of them changes the engine's play; the strong bench's signature shows
// it.
#pragma once

#include <cstdint>

#include "strong/shapes.h"

// The hand-set values every table started from, and the tuner starts from.
// [shape]: the worth of a cell whose stone would make the shape. The cell
// sums its four lines, so a shape's stones are counted at every cell that
// extends them.
constexpr int16_t kHandShapeWorth[kShapes] = {0, 2, 6, 8, 24, 30, 120, 400};
// [threat]: what a combination is worth beyond its lines' sum.
constexpr int16_t kHandThreatBonus[kThreats] = {0, 0, 0, 120, 0, 300, 300, 0, 0};

// The tables the engine plays with, one per rule and, under renju, per
// colour (EvalTable, eval.h): the generated file in the source, or one a
// build names instead (cmake -DOSTREL_EVAL_TABLES=PATH), so that two
// builds of one source can play a match.
#ifdef OSTREL_EVAL_TABLES_HEADER
#include OSTREL_EVAL_TABLES_HEADER
#else
#include "strong/evalTables.h"
#endif

// The evaluation: the side to move's threats are worth more, it plays
// first.
constexpr int kToMoveNumer = 3;
constexpr int kToMoveDenom = 2;

// Move ordering. A cell's attack counts a little more than its defence: a
// threat made moves the game, a threat taken only holds it.
constexpr int kAttackNumer = 5;
constexpr int kAttackDenom = 4;
constexpr int kFourMoveBonus = 50;          // a move that makes a four
constexpr int kKillerBonus[2] = {400, 300}; // [killer slot]
constexpr int kTtBonus = 1 << 28;           // the table's move before all others
constexpr int kHistoryShift = 6;            // the history's share of a move's score
constexpr int kHistoryMax = 1 << 20;

// The search's margins.
constexpr int kLeafVcfFours = 6;
constexpr long long kLeafVcfNodes = 400;
// A leaf off the principal line whose evaluation is this far below alpha
// does not look for a win by fours.
constexpr int kLeafBehindMargin = 300;
// Quiet nodes try the best few; the picker's order is good enough that a
// 25th move rarely matters more than the depth the cap buys.
constexpr int kMaxQuietMoves = 24;
// Plies past the nominal depth spent answering straight fours to come.
constexpr int kThreatExtension = 6;
constexpr int kAspirationFrom = 5;
constexpr int kAspirationWindow = 60;
constexpr int kAspirationGrowth = 4; // a failed window widens by this factor
constexpr int kAspirationMax = 2000; // past it, the full window
constexpr int kEvalBound = 20000;
// Selectivity away from the principal line, where a quiet move (one that
// makes or stops no open three or better) rarely changes the outcome:
// shallow nodes try only the first few quiet moves, a quiet move that
// cannot lift a score well below alpha is skipped, and late quiet moves
// are searched shallower the later and deeper they come (by the logs of
// both, from this depth on; late threes made or stopped by a ply less,
// fours never). The last few plies try only the first few
// moves of any kind but fours: threes made and stopped are most of a
// node's moves there.
constexpr int kPruneDepth = 6;       // late-move pruning up to this depth
constexpr int kLateMovesBase = 3;    // quiet moves tried at depth d: base + d * d
constexpr int kThreatPruneDepth = 4; // and of any move but a four up to this one
constexpr int kLateThreatsBase = 4;  // moves tried at depth d: base + d * d
constexpr int kFutilityDepth = 3;
constexpr int kFutilityMargin = 70; // per ply of depth left
constexpr int kReduceFromDepth = 3;
// Facing a straight four to come, a four of our own that blocks nothing is
// searched this much shallower from this depth on (past the horizon it is
// not searched at all).
constexpr int kDelayReduceFromDepth = 2;
constexpr int kDelayReduction = 1;
constexpr int kIirDepth = 4; // no table move: a ply less from this depth
// A node this near the horizon whose evaluation falls short of alpha by
// the margin for each ply left is scored as a leaf.
constexpr int kRazorDepth = 2;
constexpr int kRazorMargin = 150;
// A position so good that even passing keeps it above beta is not searched
// further; never when the other side can make a four, whose tempo a pass
// would hand over unseen.
constexpr int kNullMinDepth = 3;
// A node expected to cut whose evaluation clears beta by this much and
// this much more a ply of depth searches its moves but fours a ply
// shallower.
constexpr int kFailHighMargin = 100;
constexpr int kFailHighPerPly = 20;

// How far past the plan's soft time the next iteration may begin, in
// percent: a best move that changed or a score that fell asks for a longer
// look, a best move that held for several iterations for a shorter one.
constexpr int kUnstablePercent = 200;
constexpr int kFallingPercent = 150;
constexpr int kStablePercent = 70;
constexpr int kFallingScore = 30;
constexpr int kStableIterations = 4;
constexpr int kTimeTrendFrom = 4; // shallower iterations change their minds too often to read

// The root's threat searches.
constexpr int kRootVcfFours = 30;
// Under depth or node limits (tests, the bench) the root's threat searches
// have node budgets, so that a result depends on the position alone.
constexpr long long kRootVcfNodes = 200000;
constexpr long long kRootVctNodes = 60000;
constexpr int kDefenceShare = 10; // each candidate's check gets this fraction
// Under a clock each stage has a share of the hard limit, counted from the
// think's start, and the hard limit itself ends everything. The win by
// fours comes first and may run to a sixteenth of it; our threats end by a
// twentieth, the other side's by a tenth, the defence marking by a fifth:
// the rest is the search's. Twice these shares lost games to the search's
// lost depth more than the threat searches won them. At long turns the
// threat searches also stop at a node cap: past it they rarely prove what
// they have not yet proved, and the search makes better use of the time.
constexpr int kVcfSharePercent = 6;
constexpr int kVctSharePercent = 5;
constexpr int kTheirVctSharePercent = 10;
constexpr int kDefenceSharePercent = 20;
constexpr long long kMaxVctNodes = 400000;
// With no time to search (timeout_turn 0, a match clock run out) the win
// by fours still gets a short look: a few thousand fours take a few
// milliseconds.
constexpr long long kQuickVcfNodes = 2000;
// The root's threat searches' depth, kRootVctThreats, is in search.h: a
// win by threats is scored by it.
// Filtering the root by the other side's threat search: over 40
// candidates it cost more time than it saved games at 300 ms a move; over
// the best 12 it breaks even there and has more budget at longer times.
constexpr bool kDefendThreats = true;
constexpr int kDefenceCandidates = 12;

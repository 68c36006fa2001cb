// The referee's match mode: many games between two engines from a file of
// openings, each opening played twice with the colours swapped, several
// games at once, optionally a sequential test over the game pairs that
// stops the match once it decides, and a summary of the score, the Elo
// difference by the games and by the pairs, the test's verdict and the
// faults.
#pragma once

#include <string>
#include <vector>

#include "refereeGame.h"

struct OpeningBook {
    int size = 0;
    std::vector<std::vector<Cell>> openings;
};

// Reads an openings file: "#" starts a comment, blank lines are skipped, a
// line "size N" (before the first opening) sets the board, and every other
// line is one opening, "x,y" cells separated by spaces, black first.
// `sizeOption` is --size (0 when not given; it must agree with the file's).
// Empty string on success, otherwise the fault with its line.
std::string readOpenings(const std::string &path, int sizeOption, OpeningBook &book);

struct MatchOptions {
    int games = 0;
    std::string openingsPath;
    int concurrency = 2;
    std::string recordsDir;  // empty: no records
    bool quiet = false;      // no line per game
    // The sequential test over game pairs: once its likelihood ratio leaves
    // the bounds no new pair starts, and `games` is only the most it plays.
    bool sprt = false;
    double elo0 = 0, elo1 = 0;
    double alpha = 0.05, beta = 0.05;
    // The board, clock, move limit and the two engines' commands (engine 1
    // first); the openings and seats are filled in per game.
    GameSetup base;
    // This run's share of the schedule, whole pairs: pair p is played when
    // p % shardCount == shardIndex. A shard plays its whole share, leaves
    // the sequential test to the merge, and ends its summary with the lines
    // the merge reads.
    int shardIndex = 0, shardCount = 1;
};

// Plays the match and prints its summary. Exit status: 0 every game
// played cleanly, 1 an engine faulted in some game; the test's verdict is
// in the summary, not the status.
int runMatch(const MatchOptions &options, const OpeningBook &book);

// Sums the summaries of a match's shards into the summary one run of the
// whole schedule prints, playing a game at a time: the games counted in
// the schedule's order and, with the sequential test, none after the pair
// that decides it. Exit status as runMatch's, 2 when the files are not the
// shards of one match, all of them, once each.
int runMerge(const std::vector<std::string> &paths);

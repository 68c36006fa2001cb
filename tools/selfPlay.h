// The referee's self-play: Ostrel Strong against itself in this process,
// each move searched to a node budget so that a game depends on its opening
// alone, every searched position written as a training record with the
// game's result and the search's score.
#pragma once

#include <cstdint>
#include <string>

#include "match.h"

struct SelfPlayOptions {
    int games = 0;
    long long nodes = 2000;   // per move
    uint64_t seed = 1;
    int randomMoves = 4;      // after the opening, before the first search
    int rule = -1;            // INFO rule bits; -1 none (freestyle)
    int maxMoves = 0;         // searched moves before a draw; 0 none
    std::string trainPath;    // the training file written
    std::string openingsPath; // empty: one stone in the centre
    bool quiet = false;       // no line per game
    // This process's share of the schedule: game g is played when
    // g % shardCount == shardIndex.
    int shardIndex = 0, shardCount = 1;
};

// Plays the options' share of the games, writes the training file and
// prints a summary. Exit status 0, or 1 when the file cannot be written.
int runSelfPlay(const SelfPlayOptions &o, const OpeningBook &book);

// One refereed game between two engine commands: the requests a tournament
// manager sends, every reply bounded in time and length and checked, the
// clocks kept, and the result with the fault that decided it, if any.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "gameRules.h"

constexpr int kBlack = 1, kWhite = 2;  // stone values on the referee's board

struct Cell {
    int x, y;
};

// Time allowed, in milliseconds; 0 turns a limit off.
struct TimeControl {
    int timeoutMs = 60000;  // waits that no clock covers: START's reply, and
                            // every move when neither clock is set
    int turnMs = 0;         // sent as INFO timeout_turn
    int matchMs = 0;        // sent as INFO timeout_match, then time_left
    int graceMs = 1000;     // allowed beyond a clock for process overhead
    long long memory = 0;   // sent as INFO max_memory
    // The tournament's hold on the process: each engine paused between its
    // moves, and after each move its unique set (USS) over `memory` loses.
    bool tournament = false;
};

struct GameSetup {
    int size = 15;
    std::vector<Cell> opening;  // black first
    bool boardStart = false;    // first requests are BOARD with the position
    int maxMoves = 0;           // engine moves before the game stops; 0 none
    TimeControl clock;
    // Seat 0 moves first (the side to move after the opening).
    std::string command[2];
    int number[2] = {1, 2};     // the engine numbers the user knows them by
    bool chatter = false;       // pass MESSAGE and DEBUG lines to stderr
    int rule = -1;              // sent as INFO rule and judged by; -1 none
};

enum FaultKind { kFaultNone, kFaultCrash, kFaultHang, kFaultIllegal, kFaultTime, kFaultMemory, kFaultKinds };
enum GameEnd { kEndFive, kEndFull, kEndMoveLimit, kEndFault };

// "crash", "hang", "illegal", "time", "memory".
const char *faultName(FaultKind kind);

struct PlayedMove {
    Cell cell;
    int ms;  // reply time; 0 for the opening's stones
};

// What one engine's moves took, by the referee's clock, and the memory its
// process group held after them: for a game, or summed over a match.
struct SeatStats {
    int moves = 0;                     // replies timed
    int longestMs = 0;
    int overLimit = 0;                 // over the smaller of the turn time and
                                       // the time left, the grace aside
    long long leastLeftMs = LLONG_MAX; // match time left after a move
    long long peakUss = -1;            // bytes; -1 never measured
    long long peakResident = -1;
};

// Adds a game's stats to a match's.
void addStats(SeatStats &total, const SeatStats &game);

// "12 moves, longest 287 ms, 1 over the limit, least time left -210 ms,
// peak USS 41.2 MB, peak resident 43.0 MB"; the clock parts only when that
// clock is set, the memory parts only when measured.
std::string statsText(const TimeControl &clock, const SeatStats &s);

struct GameRecord {
    ToolBoard board;                // kBlack and kWhite stones
    std::vector<PlayedMove> moves;  // the opening's stones first
    int openingStones = 0;
    GameEnd end = kEndFault;
    int winnerSeat = -1;            // -1 for a draw
    FaultKind fault = kFaultNone;   // what the losing seat did, if a fault
    std::string why;                // the fault, as the user sees it
    SeatStats stats[2];             // by seat
};

// Colour of the stone with this index in a game's sequence, black first.
int colourOfStone(int index);

// Called after each engine move, for the single-game display.
using MoveObserver = std::function<void(const GameSetup &, const GameRecord &, int seat)>;

// Plays the game to its end and returns it. The engines are started for
// it and ended (END, then a kill of what is left) before it returns.
GameRecord playGame(const GameSetup &setup, const MoveObserver &onMove = nullptr);

// "engine 1 wins (five in a row)", "draw (board full)", "move limit
// reached" or "engine 2 loses (why)".
std::string resultText(const GameSetup &setup, const GameRecord &game);

// "x,y"
std::string cellText(Cell c);

// Reads an opening given as "x,y" cells separated by blanks, black first,
// for a board of `size`. Empty string when it is a position a game can
// start from; otherwise why not (a malformed or repeated cell, one off the
// board, five in a row already, a full board).
std::string readOpening(const std::string &text, int size, std::vector<Cell> &opening);

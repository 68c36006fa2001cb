// ostrel-analyse --review: a whole game read from a .psq record or a move
// list, and each move judged by both engines and by the win-by-fours solver.
#pragma once

// Runs the review mode of ostrel-analyse on its command line (the whole of
// argv, --review among it); returns the exit status: 0 every game reviewed,
// 2 a bad option or at least one bad or unreadable file.
int reviewMain(int argc, char **argv);

// ostrel-vcf-bench: solves the positions of bench/vcf_positions.txt with
// Ostrel Strong's VCF solver, checks every proof move by move with a plain
// board scan, and reports how many were solved and how fast.
//
//   ostrel-vcf-bench [FILE]          solve FILE (default: the kept file)
//   ostrel-vcf-bench --generate N    print up to N new positions, found in
//                                    depth-limited self-play games
//
// File format: one position a line, '#' starts a comment. A line is the
// board side and then the moves in the order played, black first, as x,y;
// the side to move is the one after the last move, and it wins by fours.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "strong/context.h"
#include "strong/position.h"
#include "strong/strong.h"
#include "strong/vcf.h"

#ifndef OSTREL_VCF_POSITIONS
#define OSTREL_VCF_POSITIONS "bench/vcf_positions.txt"
#endif

namespace {

struct Problem {
    int side;
    std::vector<Coord> moves;
};

// The board seen from the side to move (1 its stones, -1 the other's).
void boardOf(const Problem &p, Board &board)
{
    for (auto &column : board)
        for (int &cell : column)
            cell = 0;
    const int n = static_cast<int>(p.moves.size());
    for (int i = 0; i < n; i++)
        board[p.moves[i].x][p.moves[i].y] = (i % 2) == (n % 2) ? 1 : -1;
}

// Whether the stone at (x, y) is in a run of five or more.
bool makesFive(const Board &b, int n, int x, int y)
{
    const int dx[4] = {1, 0, 1, 1}, dy[4] = {0, 1, 1, -1};
    const int v = b[x][y];
    for (int d = 0; d < 4; d++) {
        int run = 1;
        for (int k = 1; x + k * dx[d] >= 0 && x + k * dx[d] < n && y + k * dy[d] >= 0 && y + k * dy[d] < n &&
                        b[x + k * dx[d]][y + k * dy[d]] == v;
             k++)
            run++;
        for (int k = 1; x - k * dx[d] >= 0 && x - k * dx[d] < n && y - k * dy[d] >= 0 && y - k * dy[d] < n &&
                        b[x - k * dx[d]][y - k * dy[d]] == v;
             k++)
            run++;
        if (run >= 5)
            return true;
    }
    return false;
}

// The empty cells where `v` would make five.
std::vector<Coord> fiveCells(Board &b, int n, int v)
{
    std::vector<Coord> out;
    for (int x = 0; x < n; x++)
        for (int y = 0; y < n; y++)
            if (b[x][y] == 0) {
                b[x][y] = v;
                if (makesFive(b, n, x, y))
                    out.push_back(Coord{x, y});
                b[x][y] = 0;
            }
    return out;
}

// A proof line checked move by move: every attacking move makes a four or
// five, the defender never has a five, each defence is a cell the attacker
// would make five on, and the last move makes five.
bool proofHolds(const Problem &p, const VcfLine &line)
{
    Board b;
    boardOf(p, b);
    const int n = p.side;
    if (line.length < 1 || line.length % 2 == 0)
        return false;
    for (int i = 0; i < line.length; i++) {
        const int x = cellX(line.cells[i]), y = cellY(line.cells[i]);
        if (x < 0 || y < 0 || x >= n || y >= n || b[x][y] != 0)
            return false;
        const int v = i % 2 == 0 ? 1 : -1;
        if (v == 1) {
            if (!fiveCells(b, n, -1).empty())
                return false;
            b[x][y] = 1;
            if (makesFive(b, n, x, y))
                return i + 1 == line.length;
            if (fiveCells(b, n, 1).empty())
                return false;
        } else {
            bool blocks = false;
            for (const Coord &c : fiveCells(b, n, 1))
                blocks |= c.x == x && c.y == y;
            if (!blocks)
                return false;
            b[x][y] = -1;
        }
    }
    return false;
}

std::vector<Problem> readProblems(const char *path)
{
    std::vector<Problem> out;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        Problem p;
        words >> p.side;
        std::string move;
        while (words >> move) {
            Coord c;
            if (std::sscanf(move.c_str(), "%d,%d", &c.x, &c.y) == 2)
                p.moves.push_back(c);
        }
        out.push_back(p);
    }
    return out;
}

int solveAll(const char *path)
{
    const std::vector<Problem> problems = readProblems(path);
    int solved = 0, checked = 0;
    long long totalNodes = 0;
    double totalMs = 0;
    static Position pos;
    for (size_t i = 0; i < problems.size(); i++) {
        size = problems[i].side;
        init();
        Board b;
        boardOf(problems[i], b);
        vcfClear(strongDefaultContext());
        positionSet(&pos, b, problems[i].side);
        VcfLine line;
        long long nodes = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const bool win = vcfSolve(strongDefaultContext(), &pos, 40, 0, &line, &nodes);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const bool holds = win && proofHolds(problems[i], line);
        solved += win;
        checked += holds;
        totalNodes += nodes;
        totalMs += ms;
        std::printf("%3zu %s fours %2d nodes %8lld %9.3f ms%s\n", i + 1, win ? "win " : "none", (line.length - 1) / 2,
                    nodes, ms, win && !holds ? "  PROOF FAILS" : "");
    }
    std::printf("solved %d of %zu, proofs checked %d, nodes %lld, %.3f ms\n", solved, problems.size(), checked,
                totalNodes, totalMs);
    return solved == static_cast<int>(problems.size()) && checked == solved ? 0 : 1;
}

// Self-play at depth 3 from scattered openings; a position is kept when the
// side to move has no five to make but wins by three fours or more, and the
// proof checks.
int generate(int wanted)
{
    size = 20;
    init();
    static Position pos;
    int found = 0;
    for (unsigned game = 1; found < wanted && game < 400; game++) {
        Problem p{20, {}};
        unsigned s = game * 2654435761u;
        for (int i = 0; i < 4; i++) {
            s = s * 1103515245u + 12345u;
            p.moves.push_back(Coord{7 + static_cast<int>((s >> 16) % 6), 7 + static_cast<int>((s >> 8) % 6)});
        }
        strongNewGame();
        for (int ply = 0; ply < 120 && found < wanted; ply++) {
            Board b;
            boardOf(p, b);
            bool clash = false;
            for (size_t i = 0; i < p.moves.size(); i++)
                for (size_t j = i + 1; j < p.moves.size(); j++)
                    clash |= p.moves[i].x == p.moves[j].x && p.moves[i].y == p.moves[j].y;
            if (clash)
                break;
            vcfClear(strongDefaultContext());
            positionSet(&pos, b, 20);
            VcfLine line;
            if (!pos.threatCount[0][kThreatFive] && vcfSolve(strongDefaultContext(), &pos, 40, 0, &line, nullptr) &&
                line.length >= 7 && proofHolds(p, line)) {
                std::printf("20");
                for (const Coord &c : p.moves)
                    std::printf(" %d,%d", c.x, c.y);
                std::printf("\n");
                found++;
                break;
            }
            StrongLimits limits{-1, 0, -1, 0, 3, 0, kRuleFreestyle};
            StrongResult r;
            strongThink(b, limits, &r);
            p.moves.push_back(r.move);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--generate")
        return generate(std::atoi(argv[2]));
    return solveAll(argc >= 2 ? argv[1] : OSTREL_VCF_POSITIONS);
}

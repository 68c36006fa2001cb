#!/usr/bin/env bash
# The standard test of a change to Ostrel Strong: the candidate build against
# the base (the last accepted build) under ostrel-referee, 100 ms a move, a
# thousand shipped balanced openings each played with both colours, one game
# at a time, and a sequential test of H0 "the change is worth 0 Elo" against H1
# "it is worth 10" that stops as soon as it decides, after 2000 games at
# most. The candidate is engine 1, so the Elo and the verdict are its own.
#
# Usage: bench/sprt.sh [options]
#   --base CMD          the base engine's command
#   --base-commit REV   or build the base from a commit of this repository,
#                       in a scratch worktree ${TMPDIR:-/tmp}/ostrel-base-HASH,
#                       kept so the next run against it builds nothing (git
#                       worktree remove DIR when done with it)
#   --candidate CMD     the engine under test (default build/pbrain-ostrel-strong)
#   --referee PATH      default build/ostrel-referee
#   --size 15|20        the board, and the shipped openings for it (default 20:
#                       tools/openings/sprt-20.txt)
#   --openings FILE     other openings (a "size N" line in them sets the board)
#   --rule N            sent as INFO rule and judged by: 1 exact five, 4 renju,
#                       8 caro (default freestyle)
#   --turn-ms T         time a move (default 100)
#   --match-ms M        or a clock for the whole game instead, with time_left
#                       before each move, as most tournaments play
#   --games N           the most games the test may play (default 2000)
#   --elo0 E, --elo1 E  the hypotheses (default 0 and 10)
#   --alpha A, --beta B the test's error rates (default 0.05 each)
#   --concurrency K     games at once (default 1, so that no two engines
#                       thinking on their own clocks share a core)
#   --cpu-clock         both engines time their thinks on their own processor
#                       time (OSTREL_CPU_CLOCK=1), so that other work on the
#                       machine takes no engine's time; the referee's grace
#                       grows to 20 s for the wall time that work takes
#   --out DIR           where the log and the records go (default a new
#                       folder in /tmp)
#
# Progress goes to stderr as the games finish; at the end the command, the
# games, the likelihood ratio with its verdict and the Elo estimates. Exit
# status: the referee's, 0 every game played cleanly, 1 an engine faulted
# (the verdict stands either way), 2 a usage error.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
base=
baseCommit=
candidate=$root/build/pbrain-ostrel-strong
referee=$root/build/ostrel-referee
size=20
openings=
rule=
turnMs=100
matchMs=
games=2000
elo0=0
elo1=10
alpha=0.05
beta=0.05
concurrency=1
cpuClock=
out=

# The header's usage lines: on stdout for --help, else on stderr with status 2.
usage() {
    if [ "${1-}" = help ]; then
        sed -n '/^# Usage:/,/^$/p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
    fi
    sed -n '/^# Usage:/,/^$/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    [ "$1" != --help ] || usage help
    if [ "$1" = --cpu-clock ]; then
        cpuClock=1
        shift
        continue
    fi
    [ $# -ge 2 ] || usage
    case "$1" in
        --base) base=$2 ;;
        --base-commit) baseCommit=$2 ;;
        --candidate) candidate=$2 ;;
        --referee) referee=$2 ;;
        --size) size=$2 ;;
        --openings) openings=$2 ;;
        --rule) rule=$2 ;;
        --turn-ms) turnMs=$2 ;;
        --match-ms) matchMs=$2 ;;
        --games) games=$2 ;;
        --elo0) elo0=$2 ;;
        --elo1) elo1=$2 ;;
        --alpha) alpha=$2 ;;
        --beta) beta=$2 ;;
        --concurrency) concurrency=$2 ;;
        --out) out=$2 ;;
        *) usage ;;
    esac
    shift 2
done

if { [ -z "$base" ] && [ -z "$baseCommit" ]; } || { [ -n "$base" ] && [ -n "$baseCommit" ]; }; then
    echo "sprt.sh: give the base as --base CMD or --base-commit REV" >&2
    exit 2
fi
case "$size" in
    15 | 20) ;;
    *) echo "sprt.sh: --size is 15 or 20 (or give --openings)" >&2; exit 2 ;;
esac
# A thousand openings, not the forty the other tools play: a schedule that
# comes round to an opening again replays much the same pair of games, so
# that a test of hundreds of games would count a few openings many times.
openings=${openings:-$root/tools/openings/sprt-$size.txt}

# The base built at its commit with the release flags, tests left out; a
# worktree already built for that commit is used as it is.
buildBase() {
    local hash dir
    hash=$(git -C "$root" rev-parse --verify "$1^{commit}")
    dir=${TMPDIR:-/tmp}/ostrel-base-${hash:0:12}
    if [ ! -d "$dir" ]; then
        git -C "$root" worktree add --detach "$dir" "$hash" >&2
    fi
    cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF > /dev/null
    cmake --build "$dir/build" -j2 --target pbrain-ostrel-strong > /dev/null
    base=$dir/build/pbrain-ostrel-strong
}

if [ -n "$baseCommit" ]; then
    echo "building the base at $baseCommit" >&2
    buildBase "$baseCommit"
fi

out=${out:-$(mktemp -d /tmp/ostrel-sprt.XXXXXX)}
mkdir -p "$out"
clock=(--turn-ms "$turnMs")
if [ -n "$matchMs" ]; then
    clock=(--match-ms "$matchMs")
fi
cmd=("$referee" --match "$games" --openings "$openings" "${clock[@]}" --concurrency "$concurrency"
     --sprt "$elo0" "$elo1" --alpha "$alpha" --beta "$beta" --quiet --records "$out/records")
if [ -n "$rule" ]; then
    cmd+=(--rule "$rule")
fi
if [ -n "$cpuClock" ]; then
    cmd+=(--grace-ms 20000 "OSTREL_CPU_CLOCK=1 $candidate" "OSTREL_CPU_CLOCK=1 $base")
else
    cmd+=("$candidate" "$base")
fi

status=0
"${cmd[@]}" > "$out/summary.txt" || status=$?

# The summary's lines that answer the test, after the command that ran it.
echo
printf 'command:'
printf ' %q' "${cmd[@]}"
echo
grep -E '^(match|score|elo|pairs|pair elo|sprt|llr|faults): |^engine 1: [0-9]+ wins' "$out/summary.txt" || cat "$out/summary.txt"
echo "summary and records: $out"
exit "$status"

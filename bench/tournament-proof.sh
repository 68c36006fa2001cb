#!/usr/bin/env bash
# Plays Ostrel Strong under c-gomoku-cli, a command-line match manager that is
# not ours, on a machine kept busy by CPU-bound processes, and reports what a
# tournament would hold against it: games lost on time, moves over the turn
# limit by the manager's clock, and the least match time left.
#
# Usage:
#   bench/tournament-proof.sh [options]
#     --engine CMD        our engine (default build/pbrain-ostrel-strong)
#     --opponent WHO      "self" (default: a second copy of --engine), "rapfi"
#                         (the binary in $RAPFI), or any engine command
#     --clock NAME        100ms     timeout_turn 100, no match clock (default)
#                         match3s   timeout_match 3000 (and timeout_turn 3000)
#                         fastgame  timeout_turn 5000, timeout_match 120000
#     --size N            board side (default 20)
#     --rule N            0 freestyle (default), 1 exact five, 4 renju
#     --games N           games, even: each opening twice, colours swapped
#                         (default 20)
#     --openings FILE     default tools/openings/openings-SIZE.txt
#     --load N            busy processes beside the match (default 2)
#     --out DIR           where the records go (default a new dir in /tmp)
#     --log               also keep c-gomoku-cli's I/O log (it then merges
#                         each engine's stderr into its stdout pipe)
#
# Where the peers are (environment, or the options of the same name):
#   GOMOKU_CLI    c-gomoku-cli binary (--cli); default: c-gomoku-cli on PATH
#   RAPFI         rapfi binary for --opponent rapfi (--rapfi)
#   RAPFI_CONFIG  optional rapfi config file, passed as --config
#                 (--rapfi-config); without it rapfi uses its compiled-in
#                 classical evaluation, since no config.toml sits beside it
#
# Example:
#   GOMOKU_CLI=/path/c-gomoku-cli RAPFI=/path/rapfi \
#     bench/tournament-proof.sh --opponent rapfi --clock match3s --games 20
#
# How c-gomoku-cli keeps time (read from its source, engine.cpp and game.cpp):
# - A move's time runs from just after the manager writes the TURN or BOARD
#   (and the INFO time_left before it) to when it has read the engine's move
#   line, on CLOCK_MONOTONIC in whole milliseconds. Pipe latency and the
#   scheduler's delays on a busy machine are charged to the engine; the
#   manager's own work between moves is not.
# - Before every move it sends INFO time_left: the match time left, or
#   2147483647 when there is no match clock. At the game's start it sends
#   INFO rule, INFO timeout_turn (only when non-zero), INFO timeout_match
#   (0 = none), INFO max_memory; thread_num only when asked for.
# - Match clock: time left drops by each move's time exactly; a move that
#   leaves it below zero loses on time at once, with no tolerance.
# - Turn limit: soft. A move that arrives late is still played unless the
#   engine writes another line after the limit plus min(tolerance/2, 1 s), or
#   it is still silent at the limit plus the tolerance (3 s by default), when
#   the manager kills it and scores a time loss. So under a turn-only clock a
#   move a little over the limit does not lose a game here, while a stricter
#   manager would forfeit it: this script counts those moves itself.
# - The SGF record keeps every played move's time as C[NNNms]; the move that
#   lost on time is not played and so not in the record, only in the result.
# - The engine processes live across the games (START for each game) and are
#   restarted only after a crash or a time-out.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

engine="$root/build/pbrain-ostrel-strong"
opponent=self
clock=100ms
size=20
rule=0
games=20
openings=
load=2
out=
keepLog=0
cli=${GOMOKU_CLI:-c-gomoku-cli}
rapfi=${RAPFI:-}
rapfiConfig=${RAPFI_CONFIG:-}

usage() {
    sed -n '/^# Usage/,/^# Example/p' "$0" | sed 's/^# \{0,1\}//' | sed '$d'
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --engine) engine=$2; shift 2 ;;
        --opponent) opponent=$2; shift 2 ;;
        --clock) clock=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --rule) rule=$2; shift 2 ;;
        --games) games=$2; shift 2 ;;
        --openings) openings=$2; shift 2 ;;
        --load) load=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --log) keepLog=1; shift ;;
        --cli) cli=$2; shift 2 ;;
        --rapfi) rapfi=$2; shift 2 ;;
        --rapfi-config) rapfiConfig=$2; shift 2 ;;
        -h|--help) usage ;;
        *) echo "unknown option: $1" >&2; usage ;;
    esac
done

case "$clock" in
    100ms) tc=0/0.1; turnMs=100; matchMs=0 ;;
    # c-gomoku-cli's "tc=3" sets the turn limit to the match time, the one
    # turn limit it needs beside a match clock.
    match3s) tc=3/3; turnMs=3000; matchMs=3000 ;;
    fastgame) tc=120/5; turnMs=5000; matchMs=120000 ;;
    *) echo "unknown clock: $clock (100ms, match3s, fastgame)" >&2; exit 2 ;;
esac

# c-gomoku-cli runs an engine from the engine's own directory, so every path
# it is given must be absolute.
absoluteCommand() {
    local first=${1%% *} rest=
    [ "$first" != "$1" ] && rest=" ${1#* }"
    if [ -e "$first" ]; then
        first=$(realpath "$first")
    elif command -v "$first" > /dev/null; then
        first=$(command -v "$first")
    else
        echo "no such engine: $first" >&2
        exit 2
    fi
    printf '%s%s' "$first" "$rest"
}

cli=$(absoluteCommand "$cli")
engineCmd=$(absoluteCommand "$engine")
ourName=ostrel
case "$opponent" in
    self)
        opponentCmd=$engineCmd
        ourName=ostrel-1
        opponentName=ostrel-2
        ;;
    rapfi)
        [ -n "$rapfi" ] || { echo "--opponent rapfi needs RAPFI (or --rapfi)" >&2; exit 2; }
        opponentCmd=$(absoluteCommand "$rapfi")
        [ -n "$rapfiConfig" ] && opponentCmd="$opponentCmd --config $(realpath "$rapfiConfig")"
        opponentName=rapfi
        ;;
    *)
        opponentCmd=$(absoluteCommand "$opponent")
        opponentName=opponent
        ;;
esac

[ -n "$openings" ] || openings="$root/tools/openings/openings-$size.txt"
[ -r "$openings" ] || { echo "no openings file: $openings" >&2; exit 2; }
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/tournament-proof.XXXXXX")
mkdir -p "$out"
out=$(realpath "$out")

# Our openings are 0-based x,y cells; c-gomoku-cli's offset format counts
# from the centre cell (size/2) and separates moves with ", ".
awk -v size="$size" '
    /^#/ || NF == 0 { next }
    $1 == "size" {
        if ($2 != size) { print "openings are for size " $2 ", not " size > "/dev/stderr"; exit 1 }
        next
    }
    {
        line = ""
        for (i = 1; i <= NF; i++) {
            split($i, c, ",")
            line = line (i > 1 ? ", " : "") (c[1] - int(size / 2)) "," (c[2] - int(size / 2))
        }
        print line
    }' "$openings" > "$out/openings.txt"

busy=()
cliPid=
cleanup() {
    if [ -n "$cliPid" ]; then kill "$cliPid" 2> /dev/null || true; fi
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < load; i++)); do
    sh -c 'while :; do :; done' &
    busy+=($!)
done

args=(-each "tc=$tc" maxmemory=350000000
      -engine "name=$ourName" "cmd=$engineCmd"
      -engine "name=$opponentName" "cmd=$opponentCmd"
      -rule "$rule" -boardsize "$size" -games "$games" -repeat -concurrency 1
      -openings "file=$out/openings.txt" order=sequential
      -sgf "$out/games.sgf" -pgn "$out/games.pgn" -msg "$out/messages.txt")
[ "$keepLog" = 1 ] && args+=(-log)

{
    echo "clock $clock ($tc), ${size}x$size rule $rule, $games games, $load busy processes"
    echo "engine:   $engineCmd"
    echo "opponent: $opponentCmd"
    echo "records:  $out"
    echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out/summary.txt"

started=$(date +%s)
(cd "$out" && exec "$cli" "${args[@]}") > "$out/cli.out" 2>&1 &
cliPid=$!
status=0
wait "$cliPid" || status=$?
cliPid=
elapsed=$(($(date +%s) - started))
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/summary.txt"
[ "$status" = 0 ] || { echo "c-gomoku-cli exited with $status; see $out/cli.out" >&2; tail -5 "$out/cli.out" >&2; }

# One pass over the SGF records: per game the players, the result and its
# reason, and each played move's time on the manager's clock.
awk -v ours="$ourName" -v other="$opponentName" -v self="$([ "$opponent" = self ] && echo 1 || echo 0)" \
    -v turnMs="$turnMs" -v matchMs="$matchMs" -v elapsed="$elapsed" \
    -v overFile="$out/over-limit.txt" -v letters=abcdefghijklmnopqrstuvwxyz '
    function tag(s, key,    r) {
        if (!match(s, key "\\[[^]]*\\]")) return ""
        r = substr(s, RSTART + length(key) + 1, RLENGTH - length(key) - 2)
        return r
    }
    function flush() {
        if (!inGame) return
        games++
        if (re == "0") draws++
        else {
            winner = (re == "B+1") ? pb : pw
            loser = (re == "B+1") ? pw : pb
            if (winner == ours) wins++; else losses++
            if (te ~ /time forfeit/) timeLoss[loser]++
            if (te ~ /crash/) crash[loser]++
            if (te ~ /illegal|forbidden/) illegal[loser]++
        }
        reason[te]++
        for (n in cum) if (matchMs > 0 && (!(n in leastLeft) || matchMs - cum[n] < leastLeft[n])) leastLeft[n] = matchMs - cum[n]
        delete cum
        inGame = 0
    }
    {
        line = $0
        if (line ~ /GN\[/) {
            flush()
            inGame = 1
            pb = tag(line, "PB"); pw = tag(line, "PW"); gn = tag(line, "GN")
            stone = 0
            re = tag(line, "RE"); te = tag(line, "TE")
            next
        }
        while (match(line, /;[BW]\[[a-z]*\]C\[[^]]*\]/)) {
            mv = substr(line, RSTART, RLENGTH)
            line = substr(line, RSTART + RLENGTH)
            stone++
            if (mv !~ /C\[[0-9]+ms\]/) continue
            who = (substr(mv, 2, 1) == "B") ? pb : pw
            t = mv; sub(/.*C\[/, "", t); sub(/ms\]/, "", t); t += 0
            moves[who]++
            cum[who] += t
            if (t > worst[who]) worst[who] = t
            if (t > turnMs) {
                over[who]++
                printf "%s game %s stone %d (%s at %d,%d): %d ms\n", who, gn, stone, substr(mv, 2, 1),
                    index(letters, substr(mv, 4, 1)) - 1, index(letters, substr(mv, 5, 1)) - 1, t > overFile
            }
        }
    }
    END {
        flush()
        printf "games %d in %d s: %s %d wins, %d draws, %d losses\n", games, elapsed, ours, wins, draws, losses
        for (r in reason) printf "  %3d  %s\n", reason[r], r
        split(ours " " other, order, " ")
        for (k = 1; k <= 2; k++) {
            n = order[k]
            mine = (n == ours || self == 1)
            printf "%s:%s\n", n, mine ? " (ours)" : ""
            printf "  games lost on time    %d%s\n", timeLoss[n] + 0, mine ? "   (must be 0)" : ""
            if (crash[n] + illegal[n] > 0) printf "  crashes %d, illegal or forbidden moves %d\n", crash[n] + 0, illegal[n] + 0
            printf "  moves over %d ms      %d of %d (worst %d ms)\n", turnMs, over[n] + 0, moves[n] + 0, worst[n] + 0
            if (matchMs > 0) printf "  least match time left %d of %d ms\n", (n in leastLeft) ? leastLeft[n] : matchMs, matchMs
        }
    }' "$out/games.sgf" | tee -a "$out/summary.txt"

[ -s "$out/over-limit.txt" ] && echo "each move over the turn limit: $out/over-limit.txt" | tee -a "$out/summary.txt"
grep -E '^Score of' "$out/cli.out" | tail -1 | tee -a "$out/summary.txt" || true
grep -E '^\[[0-9]+\] engine ' "$out/cli.out" | tee -a "$out/summary.txt" || true
exit "$status"

#!/usr/bin/env bash
# Shows how much memory Ostrel Strong takes under each memory budget a
# manager may send. For each INFO max_memory from 1 MB to 350 MB it starts the
# engine afresh, sends START 20, INFO max_memory N, INFO timeout_turn 2000,
# a middle-game BOARD, and after its reply RESTART and the game one move on
# from the other side, so that the search fills its tables for two moves,
# and reports:
#   VmHWM   the peak resident set (/proc/PID/status), read just before END
#   USS     the peak unique set size, Private_Clean + Private_Dirty of
#           /proc/PID/smaps_rollup, sampled every 50 ms while it thinks
#   VmPeak  the peak virtual size, read with VmHWM: what the engine set
#           aside, touched or not (a search that ran longer would touch more)
#   the engine's MESSAGE and ERROR lines (the start-up line that every
#   piskvork engine prints when run by hand is left out)
#
# Usage: bench/memory-sweep.sh [ENGINE]   (default build/pbrain-ostrel-strong)
#   TURN_MS=N  the turn time sent (default 2000)
# One line per budget; sizes in MB of 10^6 bytes, like the budgets.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
engine=${1:-$root/build/pbrain-ostrel-strong}
turnMs=${TURN_MS:-2000}
budgetsMb=(1 2 5 10 20 50 100 200 350)

# A middle game on 20x20 from Ostrel Strong's own self-play: 14 stones,
# black to move, nothing forced, so the search runs its whole turn. The
# second think is white's answer to the engine's reply, given afresh after
# RESTART as a manager resuming a game would.
blackStones=("9,9" "11,9" "10,8" "11,7" "9,10" "9,12" "10,12")
whiteStones=("10,10" "10,9" "9,7" "12,6" "8,10" "9,11" "11,12")

kbToMb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb * 1024 / 1e6 }'; }

ussKb() {
    awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup" 2> /dev/null || echo 0
}

# Runs beside the engine for its whole life and keeps the largest unique set
# size seen in the file $2.
sampleUss() {
    local pid=$1 file=$2 peak=0 uss
    echo 0 > "$file"
    while kill -0 "$pid" 2> /dev/null; do
        uss=$(ussKb "$pid" | head -n 1)
        if [ "${uss:-0}" -gt "$peak" ]; then
            peak=$uss
            echo "$peak" > "$file"
        fi
        sleep 0.05
    done
}

note() { messages+="${messages:+ | }$1"; }

# Reads the engine's lines up to the one that answers (a move, or OK),
# keeping its messages. Whole-line reads only: a timed-out read would lose
# the part of a line it had taken.
awaitAnswer() {
    local want=$1 line
    reply=
    while IFS= read -r -t $((turnMs / 1000 + 20)) -u "${eng[0]}" line; do
        line=${line%$'\r'}
        case "$line" in
            *"should not be started directly"*) ;;
            MESSAGE*|ERROR*|UNKNOWN*) note "$line"; [[ "$line" == MESSAGE* ]] || return 1 ;;
            *)
                if [ "$want" = move ] && [[ "$line" =~ ^[0-9]+,[0-9]+$ ]] || [ "$want" = "$line" ]; then
                    reply=$line
                    return 0
                fi
                note "$line"
                ;;
        esac
    done
    note "(no answer to wait for: $want)"
    return 1
}

board() {
    local own=$1 c
    echo BOARD
    if [ "$own" = black ]; then
        for c in "${blackStones[@]}"; do echo "$c,1"; done
        for c in "${whiteStones[@]}"; do echo "$c,2"; done
    else
        for c in "${whiteStones[@]}"; do echo "$c,1"; done
        for c in "${blackStones[@]}"; do echo "$c,2"; done
    fi
    echo DONE
}

work=$(mktemp -d "${TMPDIR:-/tmp}/memory-sweep.XXXXXX")
sampler=
trap '[ -n "$sampler" ] && kill "$sampler" 2> /dev/null; rm -rf "$work"' EXIT

echo "engine $engine, timeout_turn $turnMs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %9s %9s %9s %-12s %s\n' max_memory "VmHWM MB" "USS MB" "VmPeak MB" replies messages
for mb in "${budgetsMb[@]}"; do
    bytes=$((mb * 1000000))
    coproc eng { exec "$engine"; }
    pid=$eng_PID
    sampleUss "$pid" "$work/uss" &
    sampler=$!
    messages=
    replies=
    {
        echo "START 20"
        echo "INFO max_memory $bytes"
        echo "INFO timeout_turn $turnMs"
    } >&"${eng[1]}"
    if awaitAnswer OK; then
        board black >&"${eng[1]}"
        if awaitAnswer move; then
            replies=$reply
            blackStones+=("$reply")
            { echo RESTART; } >&"${eng[1]}"
            awaitAnswer OK && board white >&"${eng[1]}" && awaitAnswer move && replies+=" $reply"
            unset 'blackStones[-1]'
        fi
    fi
    hwmKb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || echo 0)
    peakKb=$(awk '/^VmPeak:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || echo 0)
    echo END >&"${eng[1]}"
    wait "$pid" 2> /dev/null || true
    wait "$sampler" 2> /dev/null || true
    sampler=
    printf '%-10s %9s %9s %9s %-12s %s\n' "$mb MB" "$(kbToMb "${hwmKb:-0}")" "$(kbToMb "$(cat "$work/uss")")" \
        "$(kbToMb "${peakKb:-0}")" \
        "${replies:-none}" "${messages:--}"
done

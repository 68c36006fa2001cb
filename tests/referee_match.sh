#!/bin/sh
# Regression test for ostrel-referee --match: scripted engines fault in
# known ways and the summary must count each fault against the right engine
# and kind, score the games for engine 1 and send the tournament requests;
# the games pair up by opening and the sequential test stops the match
# where it decides; then a short real match of the engine against itself
# must add up.
# usage: referee_match.sh REFEREE FAKE_ENGINE ENGINE OPENINGS_FILE

if [ $# -ne 4 ]; then
  echo "usage: $0 REFEREE FAKE_ENGINE ENGINE OPENINGS_FILE" >&2
  exit 2
fi
ref=$1
fake=$2
engine=$3
book=$4
. "$(dirname "$0")/referee_check.sh"

# Three stones, so white moves first: engine 2 in odd games, engine 1 in
# even ones. Far from the cells the scripts play.
cat >"$tmp/three.txt" <<'EOF'
# corner stones
size 15
0,14 14,14 0,13   # white to move
14,0 13,0 14,1
EOF

# has NAME LINE: the last match printed exactly this line
has() {
  if grep -qxF -- "$2" "$tmp/out"; then pass; else fail "$1: no line '$2'"; fi
}

# Each kind of fault, by the engine that commits it, in every game.
run "crash" 1 --match 4 --openings "$tmp/three.txt" "$(fake '')" "$(fake '@exit')"
has "crash" "engine 1: 4 wins, 0 draws, 0 losses"
has "crash" "score: 4.0 of 4 (100.0%)"
has "crash" "faults: 4 (each lost the game for the engine at fault)"
has "crash" "  engine 1: crash 0, hang 0, illegal 0, time 0, memory 0"
has "crash" "  engine 2: crash 4, hang 0, illegal 0, time 0, memory 0"
has "crash" "game 1: opening 1, engine 1 black: engine 2 loses (exited with status 0), 0 moves"
has "crash" "game 2: opening 1, engine 1 white: engine 2 loses (exited with status 0), 1 moves"

run "illegal" 1 --match 2 --openings "$tmp/three.txt" "$(fake 'abc')" "$(fake '')"
has "illegal" "  engine 1: crash 0, hang 0, illegal 2, time 0, memory 0"
has "illegal" "engine 1: 0 wins, 0 draws, 2 losses"

run "occupied cell" 1 --match 2 --openings "$tmp/three.txt" "$(fake '')" "$(fake '0,14')"
has "occupied cell" "  engine 2: crash 0, hang 0, illegal 2, time 0, memory 0"
has "occupied cell" "game 1: opening 1, engine 1 black: engine 2 loses (illegal move 0,14: cell occupied), 0 moves"

run "turn time" 1 --match 2 --turn-ms 200 --grace-ms 100 --openings "$tmp/three.txt" \
  "$(fake '')" "$(fake '@hang')"
has "turn time" "  engine 2: crash 0, hang 0, illegal 0, time 2, memory 0"
has "turn time" "game 1: opening 1, engine 1 black: engine 2 loses (over the turn time: no reply within 300 ms), 0 moves"

run "match time" 1 --match 2 --match-ms 300 --grace-ms 100 --openings "$tmp/three.txt" \
  "$(fake '@hang')" "$(fake '')"
has "match time" "  engine 1: crash 0, hang 0, illegal 0, time 2, memory 0"
has "match time" "game 2: opening 1, engine 1 white: engine 1 loses (out of match time: no reply within the 400 ms left), 0 moves"

run "hang without a clock" 1 --match 2 --timeout-ms 300 --openings "$tmp/three.txt" \
  "$(fake '')" "$(fake '@hang')"
has "hang without a clock" "  engine 2: crash 0, hang 2, illegal 0, time 0, memory 0"

# Both engines faulty: whoever moves first faults first. Engine 2 moves
# first in odd games (engine 1 black), engine 1 in even ones.
run "both faulty" 1 --match 4 --openings "$tmp/three.txt" "$(fake '@exit')" "$(fake 'abc')"
has "both faulty" "  engine 1: crash 2, hang 0, illegal 0, time 0, memory 0"
has "both faulty" "  engine 2: crash 0, hang 0, illegal 2, time 0, memory 0"
has "both faulty" "engine 1: 2 wins, 0 draws, 2 losses"
has "both faulty" "elo: +0.0, 95% interval -798.1 to +798.1"

# Clean games: engine 1's row of five comes first whichever side it plays.
run "clean wins" 0 --match 2 --openings "$tmp/three.txt" \
  "$(fake '1,5 2,5 3,5 4,5 5,5')" "$(fake '1,9 2,9 3,9 4,9 0,0')"
has "clean wins" "engine 1: 2 wins, 0 draws, 0 losses"
has "clean wins" "elo: +inf, 95% interval +inf to +inf"
has "clean wins" "faults: 0 (each lost the game for the engine at fault)"
has "clean wins" "game 1: opening 1, engine 1 black: engine 1 wins (five in a row), 10 moves"

run "move limit draws" 0 --match 4 --max-moves 2 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
has "move limit draws" "engine 1: 0 wins, 4 draws, 0 losses"
has "move limit draws" "score: 2.0 of 4 (50.0%)"
has "move limit draws" "game 3: opening 2, engine 1 black: move limit reached, 2 moves"

# The pairs: each opening's two games scored together. In the second
# opening engine 1's third cell is taken, so it loses both games there
# (illegal) while it wins both of the first: pairs of 2 points and of 0, and
# game 5, whose partner is never played, in the games but in no pair.
printf 'size 15\n0,14 14,14 0,13\n14,0 3,5 14,1\n' >"$tmp/blocked.txt"
run "pairs" 1 --match 5 --openings "$tmp/blocked.txt" \
  "$(fake '1,5 2,5 3,5 4,5 5,5')" "$(fake '1,9 2,9 3,9 4,9 0,0')"
has "pairs" "engine 1: 3 wins, 0 draws, 2 losses"
has "pairs" "pairs: 2 (points 0: 1, 0.5: 0, 1: 0, 1.5: 0, 2: 1)"
has "pairs" "pair elo: +0.0, 95% interval -inf to +inf"
if grep -q '^sprt:\|^llr:' "$tmp/out"; then fail "pairs: a test's lines without --sprt"; else pass; fi

# The sequential test (likelihood ratios in tests/match_stats_test.cpp).
# An engine that wins every game: H1 once 8 pairs are in, and no pair
# started after that.
run "sprt H1" 0 --match 40 --concurrency 1 --sprt 0 200 --openings "$tmp/three.txt" \
  "$(fake '1,5 2,5 3,5 4,5 5,5')" "$(fake '1,9 2,9 3,9 4,9 0,0')"
has "sprt H1" "sprt: elo0 0, elo1 200, alpha 0.05, beta 0.05, model pentanomial"
has "sprt H1" "llr: 3.35 (bounds -2.94, 2.94): H1 accepted after 8 pairs"
has "sprt H1" "pairs: 8 (points 0: 0, 0.5: 0, 1: 0, 1.5: 0, 2: 8)"
if grep -q '^match: 16 games, ' "$tmp/out"; then pass; else fail "sprt H1: games played"; fi

# Two games at once: the pair being played when the test decides is played
# out, whole, and counted; the verdict stays the one reached.
run "sprt H1, two at once" 0 --match 40 --concurrency 2 --sprt 0 200 --openings "$tmp/three.txt" \
  "$(fake '1,5 2,5 3,5 4,5 5,5')" "$(fake '1,9 2,9 3,9 4,9 0,0')"
has "sprt H1, two at once" "llr: 3.35 (bounds -2.94, 2.94): H1 accepted after 8 pairs"
games=$(sed -n 's/^match: \([0-9]*\) games, .*/\1/p' "$tmp/out")
half=$((games / 2))
if { [ "$games" = 16 ] || [ "$games" = 18 ]; } &&
   grep -qxF "pairs: $half (points 0: 0, 0.5: 0, 1: 0, 1.5: 0, 2: $half)" "$tmp/out"; then pass; else
  fail "sprt H1, two at once: $games games"; fi

# Equal engines, every game drawn: H0 against a far H1, sooner with a
# larger beta.
run "sprt H0" 0 --match 40 --concurrency 1 --max-moves 2 --sprt 0 200 --beta 0.2 \
  --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
has "sprt H0" "sprt: elo0 0, elo1 200, alpha 0.05, beta 0.2, model pentanomial"
has "sprt H0" "llr: -2.19 (bounds -1.56, 2.77): H0 accepted after 3 pairs"
if grep -q '^match: 6 games, ' "$tmp/out"; then pass; else fail "sprt H0: games played"; fi

# --match is the most it plays: no verdict in 6 games of the same.
run "sprt truncated" 0 --match 6 --max-moves 2 --sprt 0 10 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
has "sprt truncated" "llr: -0.08 (bounds -2.94, 2.94): no decision after 6 games"

# What a manager sends: INFO after START, time_left before each move,
# the opening as the first BOARD, then TURN.
run "requests" 0 --match 1 --concurrency 1 --max-moves 3 --turn-ms 5000 --match-ms 60000 \
  --memory 1000000 --openings "$tmp/three.txt" \
  "FAKE_LOG='$tmp/e1' $(fake '5,5 6,6')" "FAKE_LOG='$tmp/e2' $(fake '7,7 8,8')"
first=$(sed -n '1,7p' "$tmp/e1" | tr '\n' '|')
want="START 15|INFO timeout_turn 5000|INFO timeout_match 60000|INFO max_memory 1000000|INFO time_left 60000|BOARD|0,14,1|"
if [ "$first" = "$want" ]; then pass; else fail "requests: engine 1 was sent '$first'"; fi
if sed -n '8,11p' "$tmp/e1" | tr '\n' '|' | grep -qxF '14,14,2|0,13,1|7,7,2|DONE|'; then pass; else
  fail "requests: engine 1's BOARD"; sed 's/^/  e1: /' "$tmp/e1"; fi
if grep -qxF 'BOARD' "$tmp/e2" && grep -qxF 'TURN 5,5' "$tmp/e2" && grep -qxF 'END' "$tmp/e2" &&
   [ "$(grep -c '^INFO time_left' "$tmp/e2")" = 2 ]; then pass; else
  fail "requests: engine 2"; sed 's/^/  e2: /' "$tmp/e2"; fi

# Usage errors.
run "no openings" 2 --match 2 "$(fake '')" "$(fake '')"
printf 'size 15\n7,7 8,8\n1,1 1,2 2,1 2,2 3,1 3,2 4,1 4,2 5,1\n' >"$tmp/five.txt"
run "five in an opening" 2 --match 2 --openings "$tmp/five.txt" "$(fake '')" "$(fake '')"
if grep -qF "five.txt line 3: the opening already has five in a row" "$tmp/err"; then pass; else fail "five: message"; fi
run "size disagrees" 2 --match 2 --size 19 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
printf '7,7 15,3\n' >"$tmp/off.txt"
run "off the board" 2 --match 2 --openings "$tmp/off.txt" "$(fake '')" "$(fake '')"
if grep -qF "off.txt line 1: illegal move 15,3: off the board" "$tmp/err"; then pass; else fail "off: message"; fi
run "opening with a match" 2 --match 2 --opening '7,7' --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"

run "sprt without a match" 2 --sprt 0 10 "$(fake '')" "$(fake '')"
run "sprt bounds reversed" 2 --match 2 --sprt 10 0 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
run "sprt with one value" 2 --match 2 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')" --sprt 0
run "alpha without sprt" 2 --match 2 --alpha 0.1 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"
run "beta too large" 2 --match 2 --sprt 0 10 --beta 0.5 --openings "$tmp/three.txt" "$(fake '')" "$(fake '')"

# A short real match: the engine against itself, each game clean, the
# totals adding up, one record per game.
run "real match" 0 --match 4 --turn-ms 5000 --records "$tmp/records" --openings "$book" "$engine" "$engine"
wins=$(sed -n 's/^engine 1: \([0-9]*\) wins, \([0-9]*\) draws, \([0-9]*\) losses$/\1 \2 \3/p' "$tmp/out")
set -- $wins
if [ $# = 3 ] && [ $(($1 + $2 + $3)) = 4 ]; then pass; else fail "real match: totals '$wins'"; fi
half=$(($1 * 2 + $2))
score=$(printf '%d.%d of 4' $((half / 2)) $((half % 2 * 5)))
if grep -q "^score: $score (" "$tmp/out"; then pass; else fail "real match: score, want '$score'"; fi
has "real match" "faults: 0 (each lost the game for the engine at fault)"
if [ "$(grep -c '^game [1-4]: ' "$tmp/out")" = 4 ]; then pass; else fail "real match: game lines"; fi
for n in 1 2 3 4; do
  psq="$tmp/records/game-000$n.psq"
  if head -n 1 "$psq" 2>/dev/null | grep -q '^Piskvorky [0-9]*x[0-9]*, 11:11, 0'; then pass; else fail "real match: $psq"; fi
done

finish

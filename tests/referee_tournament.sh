#!/bin/sh
# Regression test for the referee's clocks and its --tournament hold on the
# engines, against scripted engines: a move timed from the request's last
# byte, the grace's time charged so that time_left goes below zero, a loss
# past the grace, an engine stopped while the other one thinks and killed
# however the game ends, and a loss on memory. The sleeps leave a second
# or more either side of every limit, for a busy machine.
# usage: referee_tournament.sh PATH/TO/ostrel-referee PATH/TO/referee_fake_engine.sh

if [ $# -ne 2 ]; then
  echo "usage: $0 REFEREE FAKE_ENGINE" >&2
  exit 2
fi
ref=$1
fake=$2
. "$(dirname "$0")/referee_check.sh"

# play NAME WANT_STATUS REFEREE_ARGS...: one game, its status checked
play() {
  name=$1 want=$2
  shift 2
  "$ref" --quiet "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  if [ "$status" = "$want" ]; then pass; else fail "$name: status $status (want $want)"; fi
}

# matches NAME PATTERN: the last game printed a line matching the
# extended regular expression
matches() {
  if grep -qE -- "$2" "$tmp/out"; then pass; else fail "$1: no line matching '$2'"; fi
}

# gone PID: the process ends (or is a zombie: nothing may reap an orphan
# here) within 5 s; a kill is sent, not waited for
gone() {
  for i in $(seq 50); do
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    if [ -z "$state" ] || [ "$state" = Z ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

far='0,14 2,14 4,14 6,14'

# The engine fills its input pipe and then reads nothing for 2 s, so the
# referee's next request waits that long to be written: timed from the
# first byte, the move would be 2 s, far past 300 ms and the grace.
check "timed from the last byte" 0 "result: move limit reached" \
  --turn-ms 300 --grace-ms 700 --max-moves 4 "$(fake '@stall=2 7,7 8,7')" "$(fake "$far")"

# 2 s against a 500 ms turn and 2 s of grace: over the limit, no loss.
check "over the turn, within the grace" 0 "result: move limit reached" \
  --turn-ms 500 --grace-ms 2000 --max-moves 4 "$(fake '@sleep=2 7,7 8,7')" "$(fake "$far")"
matches "over the turn, within the grace" '^engine 1: 2 moves, longest [0-9]+ ms, 1 over the limit'
matches "over the turn, within the grace" '^engine 2: 2 moves, longest [0-9]+ ms, 0 over the limit'

# 1 s of match time and 2 s of grace: the first move's 2 s are charged, so
# the second request says about -1000; that move may then take about 1 s
# and takes 4.
play "negative time left" 1 --match-ms 1000 --grace-ms 2000 \
  "FAKE_LOG='$tmp/e1' $(fake '@sleep=2 7,7 @sleep=4 8,7')" "$(fake "$far")"
matches "negative time left" '^result: engine 1 loses \(out of match time: no reply within the [0-9]+ ms left\)$'
matches "negative time left" '^engine 1: 2 moves, longest [0-9]+ ms, 2 over the limit, least time left -[0-9]+ ms'
sent=$(grep '^INFO time_left' "$tmp/e1" | tr '\n' '|')
case "$sent" in
  "INFO time_left 1000|INFO time_left -"[0-9]*"|") pass ;;
  *) fail "negative time left: engine 1 was sent '$sent'" ;;
esac

# Engine 2 counts engine 1's ticks (one each 50 ms) over the second it
# thinks: none may come while engine 1 is paused; without --tournament
# they keep coming (the control that shows the count would catch a
# missing pause).
for mode in --tournament ""; do
  rm -f "$tmp/ticks" "$tmp/ticks.seen" "$tmp/ticks.pid"
  check "pause $mode" 0 "result: move limit reached" $mode --max-moves 2 \
    "FAKE_TICKS='$tmp/ticks' $(fake '7,7')" "FAKE_WATCH='$tmp/ticks' $(fake '@watch=1 0,14')"
  seen=$(cat "$tmp/ticks.seen" 2>/dev/null)
  case "$seen" in
    *[!0-9]* | "") seen=-1 ;;
  esac
  if [ "$seen" -lt 0 ]; then
    fail "pause $mode: no count"
  elif [ -n "$mode" ] && [ "$seen" -le 1 ]; then
    pass
  elif [ -z "$mode" ] && [ "$seen" -ge 3 ]; then
    pass
  else
    fail "pause $mode: engine 1 ticked $seen times while engine 2 thought"
  fi
  if gone "$(cat "$tmp/ticks.pid")"; then pass; else fail "pause $mode: engine 1's child outlived the game"; fi
done

# Ctrl-C while engine 1 is paused and engine 2 thinks: engine 1's group is
# killed all the same.
rm -f "$tmp/ticks" "$tmp/ticks.pid" "$tmp/e2"
"$ref" --quiet --tournament "FAKE_TICKS='$tmp/ticks' $(fake '7,7')" "FAKE_LOG='$tmp/e2' $(fake '@hang')" \
  >"$tmp/out" 2>"$tmp/err" </dev/null &
referee=$!
for i in $(seq 100); do
  grep -q '^TURN' "$tmp/e2" 2>/dev/null && break
  sleep 0.1
done
kill -INT "$referee"
wait "$referee"
ticker=$(cat "$tmp/ticks.pid" 2>/dev/null)
if [ -n "$ticker" ] && gone "$ticker"; then pass; else fail "Ctrl-C: engine 1's child '$ticker' outlived the referee"; fi

# 30 to 60 MB held by a child of engine 1 from its second move: over a 10 MB
# max_memory only under --tournament, and measured either way.
play "memory" 1 --tournament --memory 10000000 --max-moves 6 \
  "$(fake '7,7 @alloc=30 8,7')" "$(fake "$far")"
matches "memory" '^result: engine 1 loses \(USS [0-9]+ bytes over max_memory 10000000\)$'
matches "memory" '^engine 1: 2 moves, longest [0-9]+ ms, peak USS [3-9][0-9]\.[0-9] MB, peak resident [0-9.]+ MB$'
check "memory not held" 0 "result: move limit reached" --memory 10000000 --max-moves 6 \
  "$(fake '7,7 @alloc=30 8,7')" "$(fake "$far")"
matches "memory not held" '^engine 1: 3 moves, longest [0-9]+ ms, peak USS [3-9][0-9]\.[0-9] MB'

finish

#!/bin/sh
# Regression test for ostrel-referee: plays scripted engines against each
# other and checks the exit status and result line of every scenario.
# usage: referee_faults.sh PATH/TO/ostrel-referee PATH/TO/referee_fake_engine.sh

if [ $# -ne 2 ]; then
  echo "usage: $0 REFEREE FAKE_ENGINE" >&2
  exit 2
fi
ref=$1
fake=$2
. "$(dirname "$0")/referee_check.sh"

# expect_log NAME FILE EXPECTED: compares what an engine was sent
expect_log() {
  if [ "$(cat "$2" 2>/dev/null)" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: engine was sent:"
    sed 's/^/  /' "$2" 2>/dev/null
  fi
}

row7='7,7 8,7 9,7 10,7 11,7'
row8='7,8 8,8 9,8 10,8'

check "clean win" 0 "result: engine 1 wins (five in a row)" \
  "$(fake "$row7")" "$(fake "$row8")"
check "engine 2 wins" 0 "result: engine 2 wins (five in a row)" \
  "$(fake '0,0 14,14 0,14 14,0 7,0')" "$(fake "$row8 11,8")"
check "chatter and CRLF" 0 "result: engine 1 wins (five in a row)" \
  "FAKE_CRLF=1 $(fake "@msg 7,7 @msg 8,7 9,7 10,7 11,7")" "$(fake "$row8")"
check "diagonal five" 0 "result: engine 1 wins (five in a row)" \
  "$(fake '3,3 4,4 5,5 6,6 7,7')" "$(fake '0,14 1,14 2,14 3,14')"
check "move limit" 0 "result: move limit reached" \
  --max-moves 4 "$(fake "$row7")" "$(fake "$row8")"

# A 5x5 fill with no five anywhere: the 25th stone ends it as a draw.
check "board full" 0 "result: draw (board full)" --size 5 \
  "$(fake '0,0 1,0 4,0 2,1 3,1 0,2 1,2 4,2 2,3 3,3 0,4 1,4 4,4')" \
  "$(fake '2,0 3,0 0,1 1,1 4,1 2,2 3,2 0,3 1,3 4,3 2,4 3,4')"

check "occupied cell" 1 "result: engine 2 loses (illegal move 7,7: cell occupied)" \
  "$(fake "$row7")" "$(fake '7,8 7,7')"
check "off the board" 1 "result: engine 1 loses (illegal move 15,3: off the board)" \
  "$(fake '15,3')" "$(fake "$row8")"
check "huge coordinate" 1 "result: engine 1 loses (illegal move 99999999999,3: off the board)" \
  "$(fake '99999999999,3')" "$(fake "$row8")"
check "garbage" 1 'result: engine 2 loses (malformed move "abc")' \
  "$(fake "$row7")" "$(fake 'abc')"
check "three numbers" 1 'result: engine 1 loses (malformed move "7,7,7")' \
  "$(fake '7,7,7')" "$(fake "$row8")"
check "negative" 1 'result: engine 1 loses (malformed move "-1,3")' \
  "$(fake '-1,3')" "$(fake "$row8")"
check "empty reply" 1 'result: engine 1 loses (malformed move "")' \
  "$(fake '@blank')" "$(fake "$row8")"
check "ERROR reply" 1 'result: engine 2 loses (answered "ERROR")' \
  "$(fake "$row7")" "$(fake '7,8 ERROR')"
check "UNKNOWN reply" 1 'result: engine 1 loses (answered "UNKNOWN")' \
  "$(fake 'UNKNOWN')" "$(fake "$row8")"
check "engine exits" 1 "result: engine 2 loses (exited with status 0)" \
  "$(fake "$row7")" "$(fake '7,8 @exit')"
check "engine dead at start" 1 "result: engine 1 loses (exited with status 3)" \
  "exit 3" "$(fake "$row8")"
check "engine killed" 1 "result: engine 1 loses (killed by signal 11: Segmentation fault)" \
  'kill -SEGV $$' "$(fake "$row8")"
check "START refused" 1 'result: engine 2 loses (answered "ERROR unsupported size")' \
  "$(fake "$row7")" "FAKE_START='ERROR unsupported size' $(fake "$row8")"
check "START not OK" 1 'result: engine 1 loses (START answered "READY")' \
  "FAKE_START=READY $(fake "$row7")" "$(fake "$row8")"
check "timeout" 1 "result: engine 1 loses (no reply within 300 ms)" \
  --timeout-ms 300 "$(fake '7,7 @hang')" "$(fake "$row8")"

check "opening without BOARD" 2 "" --opening '7,7' "$(fake '')" "$(fake '')"
check "size too small" 2 "" --size 4 "$(fake '')" "$(fake '')"
check "one engine" 2 "" "$(fake '')"
check "opening on one cell twice" 2 "" --board-start --opening '7,7 7,7' "$(fake '')" "$(fake '')"

# BOARD start: with three opening stones engine 1 is white and sees its own
# stone as 1; engine 2 then gets the opening plus engine 1's reply.
check "board start" 0 "result: move limit reached" --board-start --max-moves 2 \
  --opening '7,7 8,8 6,6' "FAKE_LOG='$tmp/e1' $(fake '9,9')" "FAKE_LOG='$tmp/e2' $(fake '5,5')"
expect_log "board start, engine 1" "$tmp/e1" "START 15
BOARD
7,7,2
8,8,1
6,6,2
DONE
END"
expect_log "board start, engine 2" "$tmp/e2" "START 15
BOARD
7,7,1
8,8,2
6,6,1
9,9,2
DONE
END"

check "default start" 0 "result: move limit reached" --max-moves 3 \
  "FAKE_LOG='$tmp/d1' $(fake '7,7 9,9')" "FAKE_LOG='$tmp/d2' $(fake '8,8')"
expect_log "default start, engine 1" "$tmp/d1" "START 15
BEGIN
TURN 8,8
END"
expect_log "default start, engine 2" "$tmp/d2" "START 15
TURN 7,7
END"

check "empty opening" 0 "result: move limit reached" --board-start --max-moves 1 \
  "FAKE_LOG='$tmp/b1' $(fake '7,7')" "$(fake '')"
expect_log "empty opening, engine 1" "$tmp/b1" "START 15
BOARD
DONE
END"

finish

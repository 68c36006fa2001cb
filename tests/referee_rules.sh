#!/bin/sh
# Regression test for ostrel-referee --rule: scripted engines play the
# shapes each tournament rule judges (an overline, open or blocked at both
# ends, a five blocked at both ends, renju's forbidden double three, double
# four and overline) and the result must follow the rule, in a single game
# and in match mode.
# usage: referee_rules.sh PATH/TO/ostrel-referee PATH/TO/referee_fake_engine.sh

if [ $# -ne 2 ]; then
  echo "usage: $0 REFEREE FAKE_ENGINE" >&2
  exit 2
fi
ref=$1
fake=$2
. "$(dirname "$0")/referee_check.sh"

far='0,14 2,14 4,14 6,14 8,14 10,14'
# Black's sixth stone joins two runs into six in a row.
overline='7,7 8,7 9,7 11,7 12,7 10,7'
five='7,7 8,7 9,7 10,7 11,7'

check "freestyle overline wins" 0 "result: engine 1 wins (five in a row)" \
  "$(fake "$overline")" "$(fake "$far")"
check "standard overline" 0 "result: move limit reached" \
  --rule 1 --max-moves 12 "$(fake "$overline")" "$(fake "$far")"
check "standard five" 0 "result: engine 1 wins (five in a row)" \
  --rule 1 "$(fake "$five")" "$(fake "$far")"
check "continuous bit alone is freestyle" 0 "result: engine 1 wins (five in a row)" \
  --rule 2 "$(fake "$overline")" "$(fake "$far")"
check "renju black overline" 1 "result: engine 1 loses (forbidden move under renju: 10,7)" \
  --rule 4 "$(fake "$overline")" "$(fake "$far")"
check "renju white overline wins" 0 "result: engine 2 wins (five in a row)" \
  --rule 4 "$(fake '0,0 2,0 4,0 6,0 8,0 10,0 12,0')" "$(fake '7,8 8,8 9,8 11,8 12,8 10,8')"
check "renju over standard" 1 "result: engine 1 loses (forbidden move under renju: 10,7)" \
  --rule 5 "$(fake "$overline")" "$(fake "$far")"
check "renju black double three" 1 "result: engine 1 loses (forbidden move under renju: 7,7)" \
  --rule 4 "$(fake '5,7 7,5 6,7 7,6 7,7')" "$(fake "$far")"
check "double three is no fault elsewhere" 0 "result: move limit reached" \
  --rule 1 --max-moves 10 "$(fake '5,7 7,5 6,7 7,6 7,7')" "$(fake "$far")"
check "renju black double four" 1 "result: engine 1 loses (forbidden move under renju: 7,7)" \
  --rule 4 "$(fake '4,7 7,4 5,7 7,5 6,7 7,6 7,7')" "$(fake '3,7 7,3 0,14 2,14 4,14 6,14')"
check "renju black four and three" 0 "result: engine 1 wins (five in a row)" \
  --rule 4 "$(fake '4,7 7,5 5,7 7,6 6,7 7,7 8,7')" "$(fake '3,7 0,14 2,14 4,14 6,14 8,14')"
# White's stones at 2,7 and 8,7 close both ends of black's five.
check "caro blocked five" 0 "result: move limit reached" \
  --rule 8 --max-moves 10 "$(fake '3,7 4,7 5,7 6,7 7,7')" "$(fake '2,7 8,7 0,14 2,14 4,14')"
check "freestyle blocked five wins" 0 "result: engine 1 wins (five in a row)" \
  "$(fake '3,7 4,7 5,7 6,7 7,7')" "$(fake '2,7 8,7 0,14 2,14 4,14')"
check "caro five open at one end" 0 "result: engine 1 wins (five in a row)" \
  --rule 8 "$(fake '3,7 4,7 5,7 6,7 7,7')" "$(fake '2,7 0,14 2,14 4,14 6,14')"
check "caro exact blocked five" 0 "result: move limit reached" \
  --rule 9 --max-moves 10 "$(fake '3,7 4,7 5,7 6,7 7,7')" "$(fake '2,7 8,7 0,14 2,14 4,14')"
check "caro exact five open at one end" 0 "result: engine 1 wins (five in a row)" \
  --rule 9 "$(fake '3,7 4,7 5,7 6,7 7,7')" "$(fake '2,7 0,14 2,14 4,14 6,14')"
# Under caro six wins whatever its ends; with exact five it wins nothing.
check "caro overline wins" 0 "result: engine 1 wins (five in a row)" \
  --rule 8 "$(fake "$overline")" "$(fake "$far")"
check "caro blocked overline wins" 0 "result: engine 1 wins (five in a row)" \
  --rule 8 "$(fake "$overline")" "$(fake '6,7 13,7 0,14 2,14 4,14 6,14')"
check "caro with the continuous bit" 0 "result: engine 1 wins (five in a row)" \
  --rule 10 "$(fake "$overline")" "$(fake "$far")"
check "caro exact overline" 0 "result: move limit reached" \
  --rule 9 --max-moves 12 "$(fake "$overline")" "$(fake "$far")"
check "caro exact with the continuous bit" 0 "result: move limit reached" \
  --rule 11 --max-moves 12 "$(fake "$overline")" "$(fake "$far")"

# The rule goes to both engines right after START.
check "rule sent" 0 "result: engine 1 wins (five in a row)" --rule 4 \
  "FAKE_LOG='$tmp/e1' $(fake "$five")" "FAKE_LOG='$tmp/e2' $(fake "$far")"
for e in e1 e2; do
  if [ "$(sed -n '1,2p' "$tmp/$e" | tr '\n' '|')" = "START 15|INFO rule 4|" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL rule sent: $e was sent:"
    sed 's/^/  /' "$tmp/$e"
  fi
done

# Match mode: engine 1 is black in game 1 and plays a double three; in game
# 2 it is white and the same stones are no fault.
cat >"$tmp/three.txt" <<'OPENINGS'
size 15
0,14 14,14 0,13
OPENINGS
"$ref" --match 2 --concurrency 1 --max-moves 10 --rule 4 --openings "$tmp/three.txt" \
  "FAKE_LOG='$tmp/m1' $(fake '5,7 7,5 6,7 7,6 7,7')" "$(fake '0,0 2,0 4,0 6,0 8,0')" \
  >"$tmp/out" 2>"$tmp/err" </dev/null
for line in "engine 1: 0 wins, 1 draws, 1 losses" "  engine 1: crash 0, hang 0, illegal 1, time 0, memory 0" \
            "  engine 2: crash 0, hang 0, illegal 0, time 0, memory 0"; do
  if grep -qxF -- "$line" "$tmp/out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL match: no line '$line'"
    sed 's/^/  out: /' "$tmp/out"
  fi
done
if [ "$(grep -c '^INFO rule 4$' "$tmp/m1")" = 2 ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL match: INFO rule 4 not sent in each game"; fi

finish

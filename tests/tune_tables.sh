#!/bin/sh
# The evaluation tables in the source are what the command recorded at
# their head writes: the command is run again into a scratch file and the
# tables must come out the same. And the tuner, given the same data and
# seed twice, writes the same tables.
# usage: tune_tables.sh TUNE SOURCE_DIR

if [ $# -ne 2 ]; then
  echo "usage: $0 TUNE SOURCE_DIR" >&2
  exit 2
fi
tune=$1
cd "$2" || exit 2
tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT
tables=src/strong/evalTables.h

head=$(head -n 1 "$tables")
case $head in
"// Made by: ostrel-tune"*) ;;
*)
  echo "FAIL: $tables does not begin with the command that made it: $head" >&2
  exit 1
  ;;
esac
args=${head#"// Made by: ostrel-tune"}
# The recorded run wrote the source's file; this one writes the scratch file.
case $args in
*"--out "*) args=$(printf '%s\n' "$args" | sed "s|--out [^ ]*|--out $tmp/tables.h|") ;;
*) args="$args --out $tmp/tables.h" ;;
esac
if ! eval "\"\$tune\" $args" 2>"$tmp/log"; then
  cat "$tmp/log" >&2
  echo "FAIL: the recorded command failed: ostrel-tune$args" >&2
  exit 1
fi
tail -n +2 "$tables" >"$tmp/want"
tail -n +2 "$tmp/tables.h" >"$tmp/got"
if ! cmp -s "$tmp/want" "$tmp/got"; then
  diff "$tmp/want" "$tmp/got" >&2
  echo "FAIL: ostrel-tune$args writes other tables than $tables holds" >&2
  exit 1
fi

# A fit, twice over the same data and seed.
"$tune" --synthetic 3000 --write "$tmp/data.trd" --seed 5 2>"$tmp/log" || {
  cat "$tmp/log" >&2
  echo "FAIL: no synthetic data" >&2
  exit 1
}
for run in 1 2; do
  "$tune" --data "$tmp/data.trd" --seed 3 --out "$tmp/fit$run.h" 2>"$tmp/log$run" || {
    cat "$tmp/log$run" >&2
    echo "FAIL: the fit failed" >&2
    exit 1
  }
done
# Each file heads its tables with its own command: the tables follow.
for run in 1 2; do
  tail -n +2 "$tmp/fit$run.h" >"$tmp/tables$run"
done
if ! cmp -s "$tmp/tables1" "$tmp/tables2"; then
  diff "$tmp/tables1" "$tmp/tables2" >&2
  echo "FAIL: two fits on the same data and seed wrote different tables" >&2
  exit 1
fi
if cmp -s "$tmp/tables1" "$tmp/want"; then
  echo "FAIL: the fit left the hand-set tables as they were" >&2
  exit 1
fi
# Kept to the hand-set units: at the made-up data's own K the fit finds
# its open three (40, not the hand-set 24); --keep-scale brings it back to
# 24 and every other worth with it (within rounding).
"$tune" --synthetic 20000 --write "$tmp/big.trd" --seed 5 2>"$tmp/log" &&
  "$tune" --data "$tmp/big.trd" --seed 3 --k 0.004 --out "$tmp/fit1.h" 2>"$tmp/log" &&
  "$tune" --data "$tmp/big.trd" --seed 3 --k 0.004 --keep-scale --out "$tmp/kept.h" 2>"$tmp/log" || {
  cat "$tmp/log" >&2
  echo "FAIL: the fits for --keep-scale failed" >&2
  exit 1
}
row() { grep -m 1 '}, // freestyle' "$1" | tr -d '{},' | awk '{print $1, $2, $3, $4, $5, $6, $7, $8}'; }
hand=$(row "$tmp/want")
fit=$(row "$tmp/fit1.h")
kept=$(row "$tmp/kept.h")
if ! printf '%s\n%s\n%s\n' "$hand" "$fit" "$kept" | awk '
  NR == 1 { for (i = 1; i <= 8; i++) h[i] = $i }
  NR == 2 { for (i = 1; i <= 8; i++) f[i] = $i }
  NR == 3 {
    if ($5 != h[5] || f[5] == h[5]) exit 1
    for (i = 2; i <= 7; i++) { want = f[i] * h[5] / f[5]; if ($i < want - 1.5 || $i > want + 1.5) exit 1 }
  }'; then
  printf 'hand:  %s\nfit:   %s\nkept:  %s\n' "$hand" "$fit" "$kept" >&2
  echo "FAIL: --keep-scale did not scale the fit to the open three's hand-set worth" >&2
  exit 1
fi
echo "PASS"

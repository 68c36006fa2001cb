#!/bin/sh
# Regression test for ostrel-referee --shard and --merge: a match played in
# shards and merged must give the summary one run of the whole schedule
# gives, with and without the sequential test, and the merge must refuse
# shards that do not make one match; self-play must write the same file for
# the same seed, and its shards merged must hold the whole run's positions.
# With GNU parallel installed, scripts/match-parallel.sh must give the same
# summary, its shards run here, and (with rsync too) on a stand-in for a
# remote machine that gets its files by --transferfile.
# usage: referee_shards.sh REFEREE FAKE_ENGINE OPENINGS_FILE PARALLEL_SCRIPT

if [ $# -ne 4 ]; then
  echo "usage: $0 REFEREE FAKE_ENGINE OPENINGS_FILE PARALLEL_SCRIPT" >&2
  exit 2
fi
ref=$1
fake=$2
book=$3
script=$4
. "$(dirname "$0")/referee_check.sh"

# The summary a merge must reproduce: from its first line to the faults,
# and the times with the reply times and memory (which vary from run to
# run) left out.
summary() {
  sed -n '/^match: /,/^  engine 2: [0-9]* moves/p' "$1" | sed 's/, longest [0-9]* ms//; s/, peak USS .*//'
}

# same NAME SINGLE MERGED: the two summaries agree line for line
same() {
  summary "$2" >"$tmp/a"
  summary "$3" >"$tmp/b"
  if [ -s "$tmp/a" ] && cmp -s "$tmp/a" "$tmp/b"; then pass; else
    fail "$1: merged summary differs"; diff "$tmp/a" "$tmp/b" | sed 's/^/  /'; fi
}

# shards NAME N ARGS...: plays the match in N shards into $tmp/shard-K,
# then merges them (in reverse order: the order must not matter) into
# $tmp/merged
shards() {
  name=$1 n=$2
  shift 2
  k=1 files=
  while [ "$k" -le "$n" ]; do
    "$ref" --quiet --shard "$k/$n" "$@" >"$tmp/shard-$k" 2>"$tmp/err" </dev/null
    files="$tmp/shard-$k $files"
    k=$((k + 1))
  done
  "$ref" --merge $files >"$tmp/merged" 2>"$tmp/err"
  merged=$?
}

# In the second opening engine 1's third cell is taken, so it loses both
# games there and wins both of the first: faults, losses and wins, five
# games so that the last pair is left half played.
printf 'size 15\n0,14 14,14 0,13\n14,0 3,5 14,1\n' >"$tmp/blocked.txt"
win1=$(fake '1,5 2,5 3,5 4,5 5,5')
win2=$(fake '1,9 2,9 3,9 4,9 0,0')
run "whole, mixed" 1 --quiet --match 9 --concurrency 1 --openings "$tmp/blocked.txt" "$win1" "$win2"
cp "$tmp/out" "$tmp/single"
cp "$tmp/out" "$tmp/single-mixed"
shards "mixed" 2 --match 9 --openings "$tmp/blocked.txt" "$win1" "$win2"
if [ "$merged" = 1 ]; then pass; else fail "mixed: merge status $merged (want 1, faults)"; fi
same "mixed" "$tmp/single" "$tmp/merged"
if grep -qxF "merged: 2 shards, 9 games played, 0 not counted (after the test's decision)" "$tmp/merged"; then pass; else
  fail "mixed: merged line"; fi
# A shard plays whole pairs, its own share only.
if grep -q '^match: 5 games, ' "$tmp/shard-1" && grep -q '^match: 4 games, ' "$tmp/shard-2"; then pass; else
  fail "mixed: shares"; fi

# The sequential test decides on the whole schedule's order: every game
# won, H1 after 8 pairs, the pairs the shards played beyond it not counted.
printf 'size 15\n0,14 14,14 0,13\n14,0 13,0 14,1\n' >"$tmp/three.txt"
run "whole, sprt" 0 --quiet --match 20 --concurrency 1 --sprt 0 200 --openings "$tmp/three.txt" "$win1" "$win2"
cp "$tmp/out" "$tmp/single"
shards "sprt" 3 --match 20 --sprt 0 200 --openings "$tmp/three.txt" "$win1" "$win2"
if [ "$merged" = 0 ]; then pass; else fail "sprt: merge status $merged"; fi
same "sprt" "$tmp/single" "$tmp/merged"
if grep -qxF "llr: 3.35 (bounds -2.94, 2.94): H1 accepted after 8 pairs" "$tmp/merged"; then pass; else
  fail "sprt: verdict"; fi
if grep -qxF "merged: 3 shards, 20 games played, 4 not counted (after the test's decision)" "$tmp/merged"; then pass; else
  fail "sprt: merged line"; fi
if grep -q "^sprt: .*decided when the shards are merged$" "$tmp/shard-1" && ! grep -q '^llr: ' "$tmp/shard-1"; then
  pass; else fail "sprt: a shard decided"; fi

# Shards that do not make one match.
shards "mixed again" 2 --match 9 --openings "$tmp/blocked.txt" "$win1" "$win2"
run "shard missing" 2 --merge "$tmp/shard-1"
if grep -qF "shard 2/2 is missing" "$tmp/err"; then pass; else fail "shard missing: message"; fi
run "shard twice" 2 --merge "$tmp/shard-1" "$tmp/shard-1"
if grep -qF "shard 1/2 given twice" "$tmp/err"; then pass; else fail "shard twice: message"; fi
"$ref" --quiet --shard 2/2 --match 9 --max-moves 3 --openings "$tmp/blocked.txt" "$win1" "$win2" \
  >"$tmp/other" 2>/dev/null </dev/null
run "other match" 2 --merge "$tmp/shard-1" "$tmp/other"
if grep -qF "are shards of different matches" "$tmp/err"; then pass; else fail "other match: message"; fi
run "not a shard" 2 --merge "$tmp/single"

# Self-play: the same seed writes the same file; another seed, another.
sp() { "$ref" --quiet --selfplay 4 --nodes 200 --random-moves 8 --max-moves 16 --openings "$book" "$@"; }
run "self-play" 0 --quiet --selfplay 4 --nodes 200 --random-moves 8 --max-moves 16 --openings "$book" \
  --seed 5 --train "$tmp/a.train"
sp --seed 5 --train "$tmp/b.train" >/dev/null 2>&1
sp --seed 6 --train "$tmp/c.train" >/dev/null 2>&1
if [ -s "$tmp/a.train" ] && cmp -s "$tmp/a.train" "$tmp/b.train"; then pass; else fail "self-play: seed 5 twice"; fi
if ! cmp -s "$tmp/a.train" "$tmp/c.train"; then pass; else fail "self-play: seeds 5 and 6 alike"; fi

# Its shards merged: the whole run's records, in another order. Records
# are 106 bytes after an 8-byte header.
records() { tail -c +9 "$1" | od -An -v -tx1 -w106 | sort; }
sp --seed 5 --shard 1/2 --train "$tmp/s1.train" >/dev/null 2>&1
sp --seed 5 --shard 2/2 --train "$tmp/s2.train" >/dev/null 2>&1
run "self-play merge" 0 --merge --train "$tmp/m.train" "$tmp/s2.train" "$tmp/s1.train"
records "$tmp/a.train" >"$tmp/a.rec"
records "$tmp/m.train" >"$tmp/m.rec"
if [ -s "$tmp/a.rec" ] && cmp -s "$tmp/a.rec" "$tmp/m.rec"; then pass; else fail "self-play merge: records"; fi
if ! cmp -s "$tmp/s1.train" "$tmp/s2.train"; then pass; else fail "self-play shards alike"; fi
n=$(wc -l <"$tmp/a.rec")
if grep -qxF "training: $n positions from 2 files written to $tmp/m.train" "$tmp/out"; then pass; else
  fail "self-play merge: count"; fi

# A training file and summaries merge together; a training file needs --train.
run "training without --train" 2 --merge "$tmp/s1.train"
run "both kinds" 1 --merge --train "$tmp/m2.train" "$tmp/s1.train" "$tmp/shard-1" "$tmp/shard-2"
if grep -q '^training: ' "$tmp/out" && grep -q '^merged: 2 shards' "$tmp/out"; then pass; else fail "both kinds"; fi

# Usage errors.
run "selfplay without --train" 2 --selfplay 2
run "selfplay with engines" 2 --selfplay 2 --train "$tmp/x" "$win1" "$win2"
run "selfplay with --sprt" 2 --selfplay 2 --train "$tmp/x" --sprt 0 10
run "nodes without selfplay" 2 --nodes 100 "$win1" "$win2"
run "shard without a mode" 2 --shard 1/2 "$win1" "$win2"
run "shard beyond its count" 2 --selfplay 2 --train "$tmp/x" --shard 3/2
run "merge with a match" 2 --merge --match 2 "$tmp/shard-1"

# The script, its shards run here.
if command -v parallel >/dev/null 2>&1; then
  REFEREE=$ref sh -c '"$0" -j 2 --shards 2 --out "$1" -- --quiet --match 9 --openings "$2" "$3" "$4"' \
    "$script" "$tmp/local" "$tmp/blocked.txt" "$win1" "$win2" >"$tmp/out" 2>"$tmp/err"
  status=$?
  if [ "$status" = 1 ]; then pass; else fail "parallel here: status $status (want 1, faults)"; fi
  same "parallel here" "$tmp/single-mixed" "$tmp/local/summary.txt"
  # And on a stand-in for another machine: ssh replaced by a command that
  # runs here, in a folder of its own, so that the engine and the openings
  # reach it only by --transferfile and the summaries come back only by
  # --return. It sets SHELL as a login does: parallel's worker runs the
  # job with it, and CI's environment has none.
  if command -v rsync >/dev/null 2>&1; then
    mkdir -p "$tmp/home" "$tmp/here"
    {
      echo '#!/bin/sh'
      echo 'while [ $# -gt 0 ]; do'
      echo '  case "$1" in -o|-p|-l|-i|-S|-O) shift 2 ;; -*) shift ;; *) break ;; esac'
      echo 'done'
      echo 'shift'
      echo '[ "${1-}" = -- ] && shift'
      echo "cd '$tmp/home' && HOME='$tmp/home' SHELL=/bin/sh exec sh -c \"\$*\""
    } >"$tmp/ssh"
    chmod +x "$tmp/ssh"
    cp "$fake" "$tmp/here/fake.sh"
    cp "$tmp/blocked.txt" "$tmp/here/blocked.txt"
    (cd "$tmp/here" && PARALLEL="--ssh $tmp/ssh" REFEREE=$ref "$script" -j 2 --shards 2 --sshlogin elsewhere \
      --transfer fake.sh --transfer blocked.txt --out "$tmp/remote" -- --quiet --match 9 --openings ./blocked.txt \
      "sh ./fake.sh '1,5 2,5 3,5 4,5 5,5'" "sh ./fake.sh '1,9 2,9 3,9 4,9 0,0'") >"$tmp/out" 2>"$tmp/err"
    status=$?
    if [ "$status" = 1 ]; then pass; else fail "parallel elsewhere: status $status (want 1, faults)"; fi
    # The commands and the openings' path name the copies: only the games
    # compare.
    sed '/^engine [12]: sh /d; s/ from [^ ]*blocked.txt,/ from blocked.txt,/' "$tmp/single-mixed" >"$tmp/single-games"
    sed '/^engine [12]: sh /d; s/ from [^ ]*blocked.txt,/ from blocked.txt,/' "$tmp/remote/summary.txt" \
      >"$tmp/remote-games"
    same "parallel elsewhere" "$tmp/single-games" "$tmp/remote-games"
    if [ -z "$(ls -A "$tmp/home/.parallel/tmp" 2>/dev/null)" ]; then pass; else
      fail "parallel elsewhere: work folders left"; fi
  else
    echo "rsync missing: match-parallel.sh across machines not tested"
  fi
else
  echo "GNU parallel missing: match-parallel.sh not tested"
fi

finish

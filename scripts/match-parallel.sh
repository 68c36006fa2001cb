#!/usr/bin/env bash
# Runs an ostrel-referee match (--match) or self-play (--selfplay) as shards
# under GNU parallel, on this machine or across machines over ssh, then
# merges the shards: a match's summaries into the one a single run of the
# whole schedule prints, self-play's training files into one.
#
#   scripts/match-parallel.sh [options] -- REFEREE_ARGS...
#
#   --shards N        the schedule split in N shards (default: the jobs)
#   -j N              shards at once on each machine (default: its cores)
#   --sshlogin LIST   machines, as parallel takes them ("host1,2/user@host2");
#                     this machine among them by its ssh name (localhost),
#                     not ":", so that its shards get the same copies.
#                     Without it every shard runs here
#   --transfer FILE   a file the engine commands need, copied to each
#                     machine's work folder (repeat for more); name it
#                     ./FILE in the engine commands. The referee is always
#                     copied
#   --out DIR         where the shards' files and the merge go (default
#                     match-parallel-out)
#
# REFEREE picks the referee binary (default BUILD_DIR/ostrel-referee, with
# BUILD_DIR default build). The machines need ssh without a password, rsync,
# and a system that runs the binaries built here.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

shards=
jobs=
logins=
out=match-parallel-out
transfers=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shards) shards=${2:?}; shift 2 ;;
    -j) jobs=${2:?}; shift 2 ;;
    --sshlogin|-S) logins=${2:?}; shift 2 ;;
    --transfer) transfers+=("${2:?}"); shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "match-parallel.sh: unknown option $1 (the referee's arguments go after --)" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || usage
args=("$@")

if ! command -v parallel >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    apt-get install -y parallel >/dev/null || { apt-get update >/dev/null && apt-get install -y parallel >/dev/null; }
  else
    echo "match-parallel.sh: GNU parallel is missing: install it (Debian: sudo apt-get install parallel)" >&2
    exit 2
  fi
fi

referee=${REFEREE:-${BUILD_DIR:-build}/ostrel-referee}
if [ ! -x "$referee" ]; then
  echo "match-parallel.sh: no referee at $referee (build it, or set REFEREE)" >&2
  exit 2
fi
referee=$(cd "$(dirname "$referee")" && pwd)/$(basename "$referee")

selfplay=no
for a in "${args[@]}"; do
  case "$a" in
    --selfplay) selfplay=yes ;;
    --shard|--train|--merge)
      echo "match-parallel.sh: $a is the script's to give" >&2; exit 2 ;;
  esac
done

case ",$logins," in
  *,:,*|*/:,*)
    echo "match-parallel.sh: list this machine in --sshlogin by its ssh name (localhost), not ':'" >&2
    exit 2 ;;
esac

jobs=${jobs:-$(nproc 2>/dev/null || echo 2)}
shards=${shards:-$jobs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/shard-*.txt "$out"/shard-*.train

# Every path a shard writes is its work folder's on another machine (and
# comes back with --return), the output folder's here.
par=(parallel --jobs "$jobs" --line-buffer)
if [ -n "$logins" ]; then
  par+=(--sshlogin "$logins" --workdir ... --cleanup --transferfile "$(dirname "$referee")/./$(basename "$referee")"
        --return "$out/./shard-{}.txt")
  for f in "${transfers[@]}"; do
    dir=$(cd "$(dirname "$f")" && pwd)
    par+=(--transferfile "$dir/./$(basename "$f")")
  done
  run=./$(basename "$referee") where=
else
  run=$referee where=$out/
fi
command="$(printf '%q ' "$run" "${args[@]}") --shard {}/$shards"
if [ "$selfplay" = yes ]; then
  command+=" --train ${where}shard-{}.train"
  [ -n "$logins" ] && par+=(--return "$out/./shard-{}.train")
fi
command+=" > ${where}shard-{}.txt"

status=0
"${par[@]}" "$command" ::: $(seq 1 "$shards") || status=$?
if [ "$status" -ne 0 ]; then
  echo "match-parallel.sh: $status shards ended with a fault or an error; merging what they wrote" >&2
fi

merged=0
if [ "$selfplay" = yes ]; then
  grep -h '^results: ' "$out"/shard-*.txt || true
  "$referee" --merge --train "$out/selfplay.train" "$out"/shard-*.train >"$out/summary.txt" || merged=$?
else
  "$referee" --merge "$out"/shard-*.txt >"$out/summary.txt" || merged=$?
fi
cat "$out/summary.txt"
exit "$merged"

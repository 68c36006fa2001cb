# Shared by the referee's shell tests; sourced after `ref` (the referee) and
# `fake` (the scripted engine, tests/referee_fake_engine.sh) are set: a
# scratch folder removed on exit, the pass and fail counts, a scripted
# engine's command line, a run's status, the check of one refereed game
# and the closing count.

passed=0
failed=0
tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

# pass, and fail NAME: one check's outcome counted; a failure shows the
# last run's output and errors
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL $1"
  sed 's/^/  out: /' "$tmp/out"
  sed 's/^/  err: /' "$tmp/err"
}

# fake MOVES -> an engine command line for the referee
fake() { printf "sh '%s' '%s'" "$fake" "$1"; }

# run NAME WANT_STATUS REFEREE_ARGS...: runs the referee into $tmp/out and
# $tmp/err, and checks its status
run() {
  name=$1 want=$2
  shift 2
  "$ref" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  if [ "$status" = "$want" ]; then pass; else fail "$name: status $status (want $want)"; fi
}

# check NAME WANT_STATUS WANT_RESULT REFEREE_ARGS...
check() {
  name=$1 want_status=$2 want_result=$3
  shift 3
  "$ref" --quiet "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  result=$(tail -n 1 "$tmp/out")
  if [ "$status" = "$want_status" ] && [ "$result" = "$want_result" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $status (want $want_status), '$result' (want '$want_result')"
    sed 's/^/  stderr: /' "$tmp/err"
  fi
}

# finish: the closing count, and a status of 0 only when nothing failed
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

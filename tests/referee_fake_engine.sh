#!/bin/sh
# A scripted piskvork engine for testing ostrel-referee.
#
# usage: referee_fake_engine.sh ["REPLY REPLY ..."]
# Each move request (BEGIN, TURN, BOARD..DONE) is answered with the next reply
# from the list, sent verbatim, so faults can be scripted as easily as moves.
# Special replies:
#   @first  the first empty cell the engine knows of (row by row)
#   @exit   exit without answering
#   @hang   never answer
#   @blank  an empty line
#   @msg    print MESSAGE and DEBUG chatter, then use the next reply
#   @sleep=S   sleep S seconds, then use the next reply
#   @stall=S   fill its own input pipe so that the referee's next request
#              cannot be written, use the next reply, then read nothing
#              for S seconds
#   @alloc=MB  start a child that takes and touches MB megabytes (up to
#              twice that) and keeps them, then use the next reply
#   @watch=S   count the lines FAKE_WATCH gains over S seconds, append the
#              count to FAKE_WATCH.seen, then use the next reply
# Once the list runs out the engine keeps playing @first.
# Environment: FAKE_START replaces the answer to START (default OK),
# FAKE_CRLF=1 ends every line in \r\n, FAKE_LOG=FILE appends every command
# received to FILE so a test can check what the referee sent, FAKE_TICKS=FILE
# starts a child that appends a line to FILE every 50 ms while it runs (its
# pid in FILE.pid).

set -f  # replies are words, never file patterns
replies=${1-}
size=15
taken=' '
cr=$(printf '\r')
stall=

if [ -n "${FAKE_TICKS-}" ]; then
  ( while :; do echo >>"$FAKE_TICKS"; sleep 0.05; done ) </dev/null >/dev/null &
  echo $! >"$FAKE_TICKS.pid"
fi

say() {
  if [ "${FAKE_CRLF-}" = 1 ]; then printf '%s\r\n' "$1"; else printf '%s\n' "$1"; fi
}

# Fills the pipe this engine reads with blank-ish lines (never blocking:
# dd stops at the first write the full pipe refuses).
fill_input() {
  pad=$(printf '%1023s' '')
  yes "$pad" | dd of=/proc/$$/fd/0 oflag=nonblock bs=1024 iflag=fullblock 2>/dev/null
}

# The memory lives in a child, so that only a referee that measures the
# engine's whole process group sees it: a string doubled until it holds
# at least $1 bytes.
alloc() {
  ready=$(mktemp) && rm -f "$ready"
  awk -v n="$1" -v ready="$ready" 'BEGIN { s = "x"; while (length(s) < n) s = s s
    printf "" >ready; close(ready); system("sleep 100000") }' </dev/null >/dev/null &
  while [ ! -e "$ready" ]; do sleep 0.05; done
  rm -f "$ready"
}

lines_in() { wc -l <"$1" 2>/dev/null || echo 0; }

first_empty() {
  y=0
  while [ "$y" -lt "$size" ]; do
    x=0
    while [ "$x" -lt "$size" ]; do
      case "$taken" in
        *" $x,$y "*) ;;
        *) move="$x,$y"; return ;;
      esac
      x=$((x + 1))
    done
    y=$((y + 1))
  done
  move="0,0"
}

reply() {
  while :; do
    set -- $replies
    if [ $# -eq 0 ]; then next=@first; else next=$1; shift; fi
    replies="$*"
    case "$next" in
      @exit) exit 0 ;;
      @hang) exec sleep 100000 ;;
      @blank) say ''; return ;;
      @msg) say "MESSAGE thinking hard"; say "DEBUG depth 1" ;;
      @sleep=*) sleep "${next#@sleep=}" ;;
      @stall=*) fill_input; stall=${next#@stall=} ;;
      @alloc=*) alloc "${next#@alloc=}000000" ;;
      @watch=*)
        before=$(lines_in "$FAKE_WATCH")
        sleep "${next#@watch=}"
        echo $(($(lines_in "$FAKE_WATCH") - before)) >>"$FAKE_WATCH.seen" ;;
      @first) first_empty; taken="$taken$move "; say "$move"; return ;;
      *) taken="$taken$next "; say "$next"; return ;;
    esac
  done
}

while IFS= read -r line; do
  if [ -n "$stall" ]; then sleep "$stall"; stall=; fi
  line=${line%"$cr"}
  [ -n "${FAKE_LOG-}" ] && printf '%s\n' "$line" >>"$FAKE_LOG"
  case "$line" in
    "START "*) size=${line#START }; say "${FAKE_START-OK}" ;;
    BEGIN) reply ;;
    "TURN "*) taken="$taken${line#TURN } "; reply ;;
    BOARD) ;;
    DONE) reply ;;
    END) exit 0 ;;
    [0-9]*,[0-9]*,[0-9]*) cell=${line%,*}; taken="$taken$cell " ;;
    *) ;;
  esac
done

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
# Once the list runs out the engine keeps playing @first.
# Environment: FAKE_START replaces the answer to START (default OK),
# FAKE_CRLF=1 ends every line in \r\n, FAKE_LOG=FILE appends every command
# received to FILE so a test can check what the referee sent.

set -f  # replies are words, never file patterns
replies=${1-}
size=15
taken=' '
cr=$(printf '\r')

say() {
  if [ "${FAKE_CRLF-}" = 1 ]; then printf '%s\r\n' "$1"; else printf '%s\n' "$1"; fi
}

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
      @first) first_empty; taken="$taken$move "; say "$move"; return ;;
      *) taken="$taken$next "; say "$next"; return ;;
    esac
  done
}

while IFS= read -r line; do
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

#!/usr/bin/env bash
# Builds the engine and plays one demo game of pbrain-ostrel against itself
# under the referee, printing the board after every move.
#
#   scripts/demo.sh [referee options, e.g. --size 20 --board-start]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

ensure_build_tools
configure_and_build build >/dev/null
engine="$PWD/build/pbrain-ostrel"
exec build/ostrel-referee --size 15 "$@" "$engine" "$engine"

#!/usr/bin/env bash
# Self-play soak: builds the engine and plays many checked games between two
# of its processes (sizes 5 to 20, both tournament shapes, random openings,
# TAKEBACK and RESTART between some moves). Fails when any game saw an
# illegal move, a wrong reply, a crash or a hang.
#
#   scripts/soak.sh [GAMES] [SEED]      default 1000 games, seed 1
#
# BUILD_DIR picks the build folder (default build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

games="${1:-1000}"
seed="${2:-1}"
dir="${BUILD_DIR:-build}"
ensure_build_tools
configure_and_build "$dir" >/dev/null
"$dir/ostrel-soak" --games "$games" --seed "$seed" "$dir/pbrain-ostrel"

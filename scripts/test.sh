#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests, end-to-end
# protocol tests against the real binary, referee games and the bench's
# move signature.
#
#   scripts/test.sh                 normal build in build/
#   OSTREL_SANITIZE=1 scripts/test.sh   AddressSanitizer + UBSan build in build-asan/,
#                                       with the engine's assertions on
#   OSTREL_WERROR=1 scripts/test.sh     warnings are errors (CI)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

ensure_build_tools
if [ "${OSTREL_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  configure_and_build "$dir" -DOSTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
  dir=build
  configure_and_build "$dir"
fi
ctest --test-dir "$dir" -j "$(nproc 2>/dev/null || echo 2)" --output-on-failure

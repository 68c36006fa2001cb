#!/usr/bin/env bash
# Runs the end-to-end protocol tests against the Windows build under wine, so
# that line endings, stdio buffering and EOF handling of the real tournament
# binary are checked on Linux.
#
#   scripts/test-windows.sh [extra ctest arguments, e.g. -E WholeGames]
#
# Builds build-win/pbrain-ostrel.exe (via package-windows.sh) and the Linux
# test suite in build/, then runs the ctest label e2e with OSTREL_ENGINE
# pointing at the exe. Missing packages are installed from Debian's archive.
#
# The wine prefix lives outside the work tree (OSTREL_WINEPREFIX, default
# ~/.cache/ostrel/wineprefix) so a fresh clone on the same machine reuses it;
# creating one costs several seconds.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"

. scripts/env.sh

ensure_build_tools
missing=()
# Debian splits wine: "wine" has the wine/wineboot/wineserver commands, and
# "wine64" the 64-bit loader they run. wine32 would need the i386
# architecture, and a 64-bit exe does not need it.
command -v wine >/dev/null || missing+=(wine wine64)
install_packages "${missing[@]+"${missing[@]}"}"

scripts/package-windows.sh >/dev/null
exe="$repo_root/build-win/pbrain-ostrel.exe"

# The tests split OSTREL_ENGINE on spaces, so the exe path must have none.
case "$exe" in
  *" "*)
    exe_dir="$(mktemp -d)"
    cp "$exe" "$exe_dir/"
    exe="$exe_dir/pbrain-ostrel.exe"
    ;;
esac

# Headless and quiet: no display to open windows on, no debug chatter mixed
# into the engine's stderr, and no offer to download Mono or Gecko (a console
# program needs neither, and the prompt would block).
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="${OSTREL_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ostrel/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating wine prefix $WINEPREFIX" >&2
  mkdir -p "$(dirname "$WINEPREFIX")"
  # wineboot only logs that rundll32 for 32-bit is missing; that is harmless.
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi

# Without a persistent wineserver every gap between engine runs longer than a
# few seconds tears down wine's background services, and the next start pays
# about a second to bring them back. Keep it up for the run, and take it down
# on any exit so nothing is left running.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Warm-up and smoke test in one: the engine must start under wine and end
# cleanly at the end of its input.
if ! timeout 60 wine "$exe" </dev/null >/dev/null; then
  echo "pbrain-ostrel.exe does not run under wine" >&2
  exit 1
fi

# Always configure and rebuild: a stale test binary would test old
# expectations.
cmake -S . -B build "$(werror_option)" >/dev/null
cmake --build build -j2

OSTREL_ENGINE="$(command -v wine) $exe" \
  ctest --test-dir build -L e2e --output-on-failure --no-tests=error "$@"

echo "windows e2e: done in ${SECONDS}s" >&2

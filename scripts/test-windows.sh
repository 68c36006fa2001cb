#!/usr/bin/env bash
# Runs the end-to-end protocol tests against the Windows builds under wine,
# so that line endings, stdio buffering and EOF handling of the real
# tournament binaries are checked on Linux.
#
#   scripts/test-windows.sh [extra ctest arguments, e.g. -E WholeGames]
#
# Builds dist/pbrain-ostrel.zip and dist/pbrain-ostrel-strong.zip (via
# package-windows.sh) and the Linux test suite in build/ (or
# OSTREL_BUILD_DIR), unpacks each zip's exe (the stripped copy a tournament
# gets, not build-win's), then runs the ctest label e2e with OSTREL_ENGINE
# pointing at the design engine's exe, and the label strong-e2e (the leagues'
# acceptance checks among them) with OSTREL_STRONG_ENGINE pointing at the
# strong engine's. Missing packages are installed from Debian's archive.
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
command -v unzip >/dev/null || missing+=(unzip)
install_packages "${missing[@]+"${missing[@]}"}"

zips="$(scripts/package-windows.sh)"

# The tests hand the engine command to /bin/sh as it stands, so the exe
# paths must hold no spaces: the zips are unpacked under /tmp.
exe_dir="$(mktemp -d /tmp/ostrel-win.XXXXXX)"
wine_up=0
cleanup() {
  [ "$wine_up" = 0 ] || wineserver -k >/dev/null 2>&1 || true
  rm -rf "$exe_dir"
}
trap cleanup EXIT
# Each zip must hold its exe alone, at its root, as the manager loads it.
while IFS= read -r zip; do
  want="$(basename "$zip" .zip).exe"
  if [ "$(unzip -Z1 "$zip")" != "$want" ]; then
    echo "$zip does not hold $want alone at its root" >&2
    exit 1
  fi
  unzip -q "$zip" -d "$exe_dir"
done <<<"$zips"
exe="$exe_dir/pbrain-ostrel.exe"
strong_exe="$exe_dir/pbrain-ostrel-strong.exe"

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
wine_up=1

# Warm-up and smoke test in one: each engine must start under wine and end
# cleanly at the end of its input.
for e in "$exe" "$strong_exe"; do
  if ! timeout 60 wine "$e" </dev/null >/dev/null; then
    echo "$(basename "$e") does not run under wine" >&2
    exit 1
  fi
done

build_dir="${OSTREL_BUILD_DIR:-build}"
# Always configure and rebuild: a stale test binary would test old
# expectations.
cmake -S . -B "$build_dir" "$(werror_option)" >/dev/null
cmake --build "$build_dir" -j2

wine_cmd="$(command -v wine)"
# A test that fails is run once more, and fails the step only if it fails
# again; the first failure's output stays in the log. Once, on a 2-core
# machine, an engine under wine was gone before its first reply, with
# nothing on its stderr; the leagues' tests then passed in over 3,000 runs
# under wine on another machine. The native runs before this step hold the
# same tests to one try.
retry=(--repeat until-pass:2)
# Labels are regular expressions to ctest: anchored, e2e leaves strong-e2e out.
OSTREL_ENGINE="$wine_cmd $exe" \
  ctest --test-dir "$build_dir" -L '^e2e$' --output-on-failure --no-tests=error "${retry[@]}" "$@"
OSTREL_STRONG_ENGINE="$wine_cmd $strong_exe" \
  ctest --test-dir "$build_dir" -L '^strong-e2e$' --output-on-failure --no-tests=error "${retry[@]}" "$@"

echo "windows e2e: done in ${SECONDS}s" >&2

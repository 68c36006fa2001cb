#!/usr/bin/env bash
# Cross-builds the two engines' Windows executables with mingw-w64 and packs
# each the way Gomocup wants it: a zip with the exe at its root, no bigger
# than 8 MB.
#
#   scripts/package-windows.sh   -> build-win/pbrain-ostrel.exe,        dist/pbrain-ostrel.zip
#                                   build-win/pbrain-ostrel-strong.exe, dist/pbrain-ostrel-strong.zip
#
# Missing tools are installed from Debian's archive, so a fresh machine (or CI)
# needs nothing set up by hand. Build output goes to stderr; stdout gets only
# the zips' paths, one a line (the design engine's first), so callers can
# capture them.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"

build_dir="$repo_root/build-win"
dist_dir="$repo_root/dist"
engines=(pbrain-ostrel pbrain-ostrel-strong)
# Tournament upload limit; counted in decimal megabytes to stay on the safe side.
max_zip_bytes=8000000

. scripts/env.sh

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v zip >/dev/null || missing+=(zip)
# The posix-threads flavour is the one the toolchain file asks for first; it
# also brings binutils (objdump, strip) for the target.
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
install_packages "${missing[@]+"${missing[@]}"}"

cmake -S "$repo_root" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$repo_root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DOSTREL_TESTS=OFF "$(werror_option)" >&2
cmake --build "$build_dir" --target "${engines[@]}" -j2 >&2

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$dist_dir"

# package NAME: checks build-win/NAME.exe and writes dist/NAME.zip with a
# stripped copy at its root; prints the zip's path.
package() {
  local name="$1"
  local exe_name="$name.exe"
  local exe="$build_dir/$exe_name"
  local zip_path="$dist_dir/$name.zip"
  [ -f "$exe" ] || { echo "build did not produce $exe" >&2; exit 1; }

  # A tournament machine has none of mingw's runtime DLLs, so anything beyond
  # what Windows itself ships means the static link went wrong.
  local bad_dlls
  bad_dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' \
    | grep -viE '^(kernel32|msvcrt|ucrtbase|advapi32|user32|ws2_32|shell32|ole32|bcrypt|ntdll)\.dll$|^api-ms-win-' || true)"
  if [ -n "$bad_dlls" ]; then
    echo "$exe needs non-system DLLs:" >&2
    echo "$bad_dlls" >&2
    exit 1
  fi

  # Ship a stripped copy; the one in build-win keeps its symbols for debugging.
  # Each engine gets a stage of its own, so each zip holds its exe alone.
  mkdir "$stage/$name"
  cp "$exe" "$stage/$name/$exe_name"
  x86_64-w64-mingw32-strip "$stage/$name/$exe_name"

  rm -f "$zip_path"
  # Zipping from inside the stage dir puts the exe at the zip root; -X leaves
  # out the Unix owner/permission fields Windows has no use for.
  (cd "$stage/$name" && zip -q -X -9 "$zip_path" "$exe_name")

  local zip_bytes
  zip_bytes="$(stat -c %s "$zip_path")"
  if [ "$zip_bytes" -gt "$max_zip_bytes" ]; then
    echo "$zip_path is $zip_bytes bytes, over the $max_zip_bytes byte limit" >&2
    exit 1
  fi
  echo "$zip_path ($zip_bytes bytes)" >&2
  echo "$zip_path"
}

for name in "${engines[@]}"; do
  package "$name"
done

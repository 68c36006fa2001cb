#!/usr/bin/env bash
# Builds the engine for the browser and the page into build-web/, then
# serves that folder on this machine only and prints the address.
#
#   scripts/web.sh                 build, then serve on 127.0.0.1:8020
#   scripts/web.sh --port 9000     another port
#   scripts/web.sh --build-only    build and stop
#
# Installs emscripten from Debian's archive when emcc is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

port=8020
serve=1
while [ "$#" -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --build-only) serve=0; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

missing=()
command -v emcc >/dev/null || missing+=(emscripten)
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v node >/dev/null || missing+=(nodejs)
command -v python3 >/dev/null || missing+=(python3)
install_packages "${missing[@]+"${missing[@]}"}"

# Debian's emscripten runs its JavaScript tools with the system node, which
# finds the modules they need only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out=build-web
# OSTREL_WERROR=1 (CI) turns warnings into errors here too; given at every
# configure so that it does not stay in the cache.
flags=""
[ "${OSTREL_WERROR:-0}" = 1 ] && flags=-Werror
emcmake cmake -S web -B "$out/_wasm" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$out/_wasm" -j 2

# The page: its own files and the engine, nothing else.
mkdir -p "$out/js"
cp web/index.html web/style.css web/worker.js "$out/"
cp web/js/*.js "$out/js/"
cp "$out/_wasm/ostrel-engine.js" "$out/_wasm/ostrel-engine.wasm" "$out/"
echo "page built in $out/"

[ "$serve" = 1 ] || exit 0
echo "Ostrel in a browser: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"

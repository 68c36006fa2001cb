#!/usr/bin/env bash
# Builds the browser page and the native engine, then runs the web tests:
# the page's game model and records under node, the WebAssembly engine
# against the native one (bench signature, protocol replies, analysis), and
# the page itself in headless Chromium. Installs what is missing: emscripten
# and chromium from Debian's archive, playwright-core from npm.
#
#   scripts/test-web.sh                       native build in build-webtest/
#   OSTREL_NATIVE_DIR=build scripts/test-web.sh   use an existing native build
#
# Screenshots of the page are left in build-web/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

# One apt-get run for everything the build and the tests need.
missing=()
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v emcc >/dev/null || missing+=(emscripten)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
install_packages "${missing[@]+"${missing[@]}"}"

if [ -n "${OSTREL_NATIVE_DIR:-}" ]; then
  native="$OSTREL_NATIVE_DIR"
  for tool in pbrain-ostrel ostrel-analyse; do
    [ -x "$native/$tool" ] || { echo "no $native/$tool: build it first" >&2; exit 1; }
  done
else
  native=build-webtest
  ensure_build_tools
  configure_and_build "$native" -DOSTREL_TESTS=OFF
fi

scripts/web.sh --build-only

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

OSTREL_NATIVE_DIR="$native" OSTREL_WEB_DIR=build-web \
  node --test tests/web/records.test.mjs tests/web/wasm.test.mjs tests/web/browser.test.mjs

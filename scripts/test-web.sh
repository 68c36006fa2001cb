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
#   OSTREL_CHROMIUM=/path/to/chrome scripts/test-web.sh   another Chromium
#
# Screenshots of the page are left in build-web/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/env.sh

# One apt-get run for everything the build and the tests need.
missing=()
# The browser tests drive OSTREL_CHROMIUM when it is set, Debian's chromium
# otherwise; only the latter is installed here.
if [ -n "${OSTREL_CHROMIUM:-}" ]; then
  [ -x "$OSTREL_CHROMIUM" ] || { echo "OSTREL_CHROMIUM=$OSTREL_CHROMIUM is not an executable file" >&2; exit 1; }
else
  [ -x /usr/bin/chromium ] || missing+=(chromium)
fi
command -v emcc >/dev/null || missing+=(emscripten)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
install_packages "${missing[@]+"${missing[@]}"}"

# playwright-core states the node it needs in the lock file (">=N.M");
# an older node fails deep inside the driver, so say it here and plainly.
node -e '
  const needed = require(process.argv[1]).packages["node_modules/playwright-core"].engines.node;
  const want = (/^>=\s*([\d.]+)$/.exec(needed) || [, "0"])[1].split(".").map(Number);
  const have = process.versions.node.split(".").map(Number);
  const order = want.map((w, i) => (have[i] || 0) - w).find((d) => d !== 0) || 0;
  if (order < 0) {
    console.error(`node ${process.version} is too old for the browser tests: playwright-core needs node ${needed}.`);
    console.error(`Install Node.js ${want[0]} or newer (Debian 12 ships 18, Debian 13 ships 20), then run this again.`);
    process.exit(1);
  }
' "$PWD/tests/web/package-lock.json"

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

# npm ci only when the lock file changed since the last install: a stamp of
# its hash is kept inside node_modules, which npm ci replaces whole.
lock_hash=$(sha256sum tests/web/package-lock.json | cut -d' ' -f1)
stamp=tests/web/node_modules/.package-lock.sha256
if [ "$(cat "$stamp" 2>/dev/null)" != "$lock_hash" ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock_hash" >"$stamp"
fi

OSTREL_NATIVE_DIR="$native" OSTREL_WEB_DIR=build-web \
  node --test tests/web/records.test.mjs tests/web/wasm.test.mjs tests/web/browser.test.mjs

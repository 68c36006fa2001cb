# Shared by the project's scripts: installs what a build needs when it is
# missing, from Debian's archive. Source it; it defines functions only.

# How long an install waits for another package manager run (a cloud
# machine often runs one at boot) before giving up, in seconds.
APT_LOCK_WAIT=${APT_LOCK_WAIT:-600}

# apt_get ARGS...: apt-get as root or through sudo, without questions, waiting
# for dpkg's lock instead of failing when another install holds it.
apt_get() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root (or sudo) to run apt-get $*" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" "$@"
}

# apt_update: apt-get update. Older apt waits only for dpkg's lock, not for
# the package lists' lock an update at boot holds, so a failure that names a
# lock is retried until APT_LOCK_WAIT seconds have passed.
apt_update() {
  local waited=0 log
  log=$(mktemp)
  until apt_get update -qq 2>"$log"; do
    if ! grep -qi 'lock' "$log" || [ "$waited" -ge "$APT_LOCK_WAIT" ]; then
      cat "$log" >&2
      rm -f "$log"
      exit 1
    fi
    [ "$waited" -gt 0 ] || echo "waiting for another package manager run to finish..." >&2
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log" >&2
  rm -f "$log"
}

# install_packages PKG...: apt-get install. It runs only when a tool is
# really absent: it is slow and needs root.
install_packages() {
  [ "$#" -gt 0 ] || return 0
  echo "installing: $*" >&2
  apt_update
  apt_get install -y -qq --no-install-recommends "$@" >/dev/null
}

# ensure_build_tools: a C++17 compiler, CMake, make and GoogleTest.
ensure_build_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v make >/dev/null || missing+=(make)
  command -v g++ >/dev/null || missing+=(g++)
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  install_packages "${missing[@]+"${missing[@]}"}"
}

# werror_option: the CMake setting that turns warnings into errors when
# OSTREL_WERROR=1 (as CI runs) and leaves them warnings otherwise. Pass it at
# every configure, so a build folder once configured for CI does not keep it.
werror_option() {
  if [ "${OSTREL_WERROR:-0}" = 1 ]; then
    echo -DOSTREL_WERROR=ON
  else
    echo -DOSTREL_WERROR=OFF
  fi
}

# configure_and_build DIR [CMAKE ARGS...]: configures once, then builds.
configure_and_build() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$(werror_option)" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
}

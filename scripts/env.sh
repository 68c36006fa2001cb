# Shared by the project's scripts: installs what a build needs when it is
# missing, from Debian's archive. Source it; it defines functions only.

# install_packages PKG...: apt-get install, as root or through sudo. It runs
# only when a tool is really absent: it is slow and needs root.
install_packages() {
  [ "$#" -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root (or sudo) to install: $*" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "installing: $*" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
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

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer, UBSan) in
# build-fuzz/ and runs each for the given number of seconds, starting from
# the seed corpus in fuzz/corpus/. Exits non-zero on any finding; the input
# that found it is written to build-fuzz/findings/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: command_loop, search, strong_think
#
# SECONDS defaults to 60 per target. FUZZ_FLAGS adds libFuzzer flags, e.g.
# FUZZ_FLAGS="-jobs=2 -workers=2" for a long run on two cores. New inputs
# the run finds stay in build-fuzz/corpus/, outside the repository.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
. scripts/env.sh

seconds="${1:-60}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(command_loop search strong_think)

# clang++ with libFuzzer's runtime.
missing=()
command -v clang++ >/dev/null || missing+=(clang)
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
install_packages "${missing[@]+"${missing[@]}"}"
# -print-file-name answers the bare name when the library is not there.
if [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  install_packages "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi

dir=build-fuzz
# RelWithDebInfo without NDEBUG: the engine's assertions stay on.
CXX=clang++ cmake -S . -B "$dir" -DOSTREL_FUZZ=ON -DOSTREL_TESTS=OFF "$(werror_option)" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null
cmake --build "$dir" -j 2 --target ostrel-fuzz-command-loop ostrel-fuzz-search ostrel-fuzz-strong-think

status=0
for t in "${targets[@]}"; do
  case "$t" in
    command_loop) bin="$dir/fuzz/ostrel-fuzz-command-loop"; extra=(-dict="$root/fuzz/command_loop.dict") ;;
    search) bin="$dir/fuzz/ostrel-fuzz-search"; extra=(-max_len=900) ;;
    strong_think) bin="$dir/fuzz/ostrel-fuzz-strong-think"; extra=(-max_len=900) ;;
    *) echo "unknown target: $t" >&2; exit 2 ;;
  esac
  work="$dir/corpus/$t"
  mkdir -p "$work" "$dir/findings"
  echo "== $t: ${seconds} s =="
  # From inside the build folder, where libFuzzer's -jobs put their
  # fuzz-N.log files; every path is absolute.
  # shellcheck disable=SC2086
  if ! (cd "$dir" && "$root/$bin" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/$dir/findings/$t-" ${FUZZ_FLAGS:-} \
      "$root/$work" "$root/fuzz/corpus/$t") 2>"$dir/$t.log"; then
    tail -n 40 "$dir/$t.log" >&2
    echo "== $t: FINDING (input in $dir/findings/, log in $dir/$t.log) ==" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb' "$dir/$t.log" || true
done
exit "$status"

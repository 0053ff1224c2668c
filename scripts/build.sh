#!/usr/bin/env bash
# Configures and builds one variant: host, asan, armv5, armv6 or armv7.
#
#   scripts/build.sh VARIANT [TARGET...]     # into build/VARIANT; all targets unless some are named
#
# Environment: JOBS (parallel jobs, default: all cores), BUILD_ROOT (default: build/),
# QOR_BUILD_TESTS=OFF (configure a fresh folder without the tests; a folder configured
# that way gets them back as soon as a build asks for them again), QOR_UNITY_TESTS=OFF
# (compile the test programs file by file; by default each is one unit), QOR_BUILD_BENCH=OFF
# (leave the benchmark programs out; a later build without it brings them back).
# On a terminal the build shows its own status line; otherwise it prints a line at
# each quarter of the steps, and every warning or error.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
variant="${1:?usage: build.sh host|asan|armv5|armv6|armv7 [TARGET...]}"
shift
jobs="${JOBS:-$(nproc)}"
tests="${QOR_BUILD_TESTS:-ON}"
unity="${QOR_UNITY_TESTS:-ON}"
bench="${QOR_BUILD_BENCH:-ON}"
dir="${BUILD_ROOT:-$ROOT/build}/$variant"
args=(-G Ninja -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_BUILD_TESTS="$tests" -DQOR_WERROR=ON
      -DQOR_UNITY_TESTS="$unity" -DQOR_BUILD_BENCH="$bench")
case "$variant" in
  host) ;;
  asan) args+=(-DQOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  armv5|armv6|armv7) args+=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$variant.cmake") ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake "${args[@]}" >/dev/null
else
  # A folder configured earlier takes this call's options (warnings stay errors;
  # tests left out by an earlier call come back when asked for).
  want=(QOR_WERROR:BOOL=ON QOR_UNITY_TESTS:BOOL="$unity" QOR_BUILD_BENCH:BOOL="$bench")
  [ "$tests" = ON ] && want+=(QOR_BUILD_TESTS:BOOL=ON)
  changes=()
  for w in "${want[@]}"; do
    grep -qx -- "$w" "$dir/CMakeCache.txt" || changes+=("-D${w%%:*}=${w#*=}")
  done
  if ((${#changes[@]})); then cmake -B "$dir" "${changes[@]}" >/dev/null; fi
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
if [ -t 1 ]; then
  exec cmake --build "$dir" -j "$jobs" "${targets[@]}"
fi
cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | awk -v name="$variant" '
  /^\[[0-9]+\/[0-9]+\] Re-running CMake/ || /^-- / { next }   # the build files being brought up to date
  /^\[[0-9]+\/[0-9]+\] / {
    split(substr($1, 2), n, "/")
    if (n[2] != total) { total = n[2]; shown = 0 }
    q = int(4 * n[1] / n[2])
    if (q > shown) { shown = q; printf "  build %s: %d%% (%d of %d steps)\n", name, 25 * q, n[1], n[2]; fflush() }
    next
  }
  /^ninja: no work to do/ { print "  build " name ": up to date"; next }
  { print; fflush() }'

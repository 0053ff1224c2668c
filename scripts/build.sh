#!/usr/bin/env bash
# Configures and builds one variant: host, asan, armv5, armv6 or armv7.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
variant="${1:?usage: build.sh host|asan|armv5|armv6|armv7}"
jobs="${JOBS:-$(nproc)}"
dir="${BUILD_ROOT:-$ROOT/build}/$variant"
args=(-G Ninja -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "$variant" in
  host) ;;
  asan) args+=(-DQOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  armv5|armv6|armv7) args+=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$variant.cmake") ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake "${args[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs"

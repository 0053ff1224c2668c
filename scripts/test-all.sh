#!/usr/bin/env bash
# Builds every variant once, then runs all their tests in parallel.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh" || exit 1
VARIANTS=(${QOR_VARIANTS:-host asan armv5 armv6 armv7})
for v in "${VARIANTS[@]}"; do
  echo "== build $v"
  "$ROOT/scripts/build.sh" "$v" || { echo "build of $v failed"; exit 1; }
done
cores=$(nproc)
per=$(( cores / ${#VARIANTS[@]} ))
(( per < 2 )) && per=2
mkdir -p "$ROOT/build/logs"
pids=()
for v in "${VARIANTS[@]}"; do
  ( cd "$ROOT/build/$v" && ctest -j "$per" --output-on-failure --timeout 1200 > "$ROOT/build/logs/ctest-$v.log" 2>&1 ) &
  pids+=($!)
done
fail=0
for i in "${!VARIANTS[@]}"; do
  wait "${pids[$i]}" || fail=1
done
passed=0; failed=0
for v in "${VARIANTS[@]}"; do
  echo "== tests of $v"
  cat "$ROOT/build/logs/ctest-$v.log"
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$ROOT/build/logs/ctest-$v.log" | tail -1)
  if [[ "$line" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    f=${BASH_REMATCH[1]}; t=${BASH_REMATCH[2]}
    failed=$((failed + f)); passed=$((passed + t - f))
  else
    echo "no ctest summary for $v"; fail=1
  fi
done
echo "all variants: $passed passed, $failed failed"
(( failed > 0 )) && fail=1
exit $fail

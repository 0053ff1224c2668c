#!/usr/bin/env bash
# The test command: installs what is missing, builds every variant once and
# runs all their tests (the ARM ones under qemu-arm). A variant's tests start
# as soon as it is built, while the next variant builds, so that the cores are
# never idle waiting for the last build or the last suite. It prints a line
# per build quarter and per finished test suite, each with the time since the
# start, and ends with "all variants: N passed, M failed".
# Environment: QOR_VARIANTS (default "asan armv5 armv6 armv7 host": the
# variants with the longest tests first), JOBS.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh" all || exit 1
VARIANTS=(${QOR_VARIANTS:-asan armv5 armv6 armv7 host})
SECONDS=0
elapsed() { printf '%d:%02d' $((SECONDS / 60)) $((SECONDS % 60)); }

cores=$(nproc)
# About three variants test at once while the next one builds.
per=$(( cores / 3 ))
(( per < 2 )) && per=2
mkdir -p "$ROOT/build/logs"
rm -f "$ROOT"/build/logs/ctest-*.log
# ctest's line per finished suite, with the variant and the time since the start.
progress() {
  local v="$1" line
  while IFS= read -r line; do
    if [[ "$line" =~ Test\ +#[0-9]+: ]]; then
      line="${line#"${line%%[![:space:]]*}"}"
      printf '[%s] %-5s %s\n' "$(elapsed)" "$v" "$line"
    fi
  done
}
echo "[$(elapsed)] each variant's tests start when it is built ($per suites at a time each); full logs in build/logs/"
pids=()
built=()
build_failed=0
for v in "${VARIANTS[@]}"; do
  echo "[$(elapsed)] build $v"
  # The benchmark programs are not tests: built where their forms differ (host
  # and NEON), left out of the other builds.
  bench=OFF
  [[ "$v" = host || "$v" = armv7 ]] && bench=ON
  if ! QOR_BUILD_TESTS=ON QOR_BUILD_BENCH=$bench "$ROOT/scripts/build.sh" "$v" </dev/null | cat; then
    echo "[$(elapsed)] build of $v failed; the variants after it are not built"
    build_failed=1
    break
  fi
  echo "[$(elapsed)] testing $v"
  ( cd "$ROOT/build/$v" && ctest -j "$per" --output-on-failure --timeout 1200 2>&1 ) |
    tee "$ROOT/build/logs/ctest-$v.log" | progress "$v" &
  pids+=($!)
  built+=("$v")
done
for pid in "${pids[@]}"; do wait "$pid"; done

passed=0; failed=$build_failed; fail=0
for v in "${built[@]}"; do
  log="$ROOT/build/logs/ctest-$v.log"
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [[ "$line" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    f=${BASH_REMATCH[1]}; t=${BASH_REMATCH[2]}
    failed=$((failed + f)); passed=$((passed + t - f))
    echo "$v: $line"
    if (( f > 0 )); then
      echo "== output of the failed tests of $v (all of it: build/logs/ctest-$v.log)"
      cat "$log"
    fi
  else
    echo "$v: no ctest summary; the log follows"
    cat "$log"
    fail=1
  fi
done
(( build_failed )) && echo "not tested: ${VARIANTS[*]:${#built[@]}} (the build of ${VARIANTS[${#built[@]}]} failed, counted as one failure)"
echo "[$(elapsed)] all variants: $passed passed, $failed failed"
(( failed > 0 )) && fail=1
exit $fail

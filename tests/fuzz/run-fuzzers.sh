#!/usr/bin/env bash
# Runs every libFuzzer target (or the ones named) for a given time each and
# prints, per target, executions, executions per second, coverage and
# findings. Needs clang with libFuzzer (scripts/install-deps.sh fuzz).
#   tests/fuzz/run-fuzzers.sh [-t SECONDS] [-j PARALLEL] [-f FORKS] [TARGET...]
# -f runs each target as FORKS processes (libFuzzer's fork mode) that share
# one corpus: the way to give a slow target hours of CPU in a shorter time.
# Targets: bitstream session decoder_wmv1 decoder_wmv2 decoder_wmv3
# decoder_wvc1 media effects speed renderer.
# The fuzzing build goes to build/fuzz (cmake/fuzzing.cmake); each target's
# corpus grows in build/fuzz/corpus/TARGET, seeded from build/fuzz/seeds
# (tests/fuzz/make-seeds.sh); findings land in build/fuzz/findings/TARGET.
# FUZZ_BIN names another folder of target binaries (a copy for long runs) and
# skips the build. Exit status 1 when any target found something.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
seconds=60
parallel=4
forks=0
while getopts "t:j:f:" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    f) forks="$OPTARG" ;;
    *) sed -n 2,14p "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(bitstream session decoder_wmv1 decoder_wmv2 decoder_wmv3 decoder_wvc1 media effects speed renderer)
fi
"$ROOT/scripts/install-deps.sh" fuzz >&2
build="$ROOT/build/fuzz"
bin="${FUZZ_BIN:-$build/tests}"
if [ -z "${FUZZ_BIN:-}" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQOR_FUZZ=ON >/dev/null
  fi
  if ! out=$(cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}" 2>&1); then
    echo "$out" >&2
    exit 2
  fi
fi
[ -d "$build/seeds" ] || "$ROOT/tests/fuzz/make-seeds.sh" "$build/seeds" >/dev/null

run_one() {
  local t="$1" log="$build/logs/$1.log"
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/seeds/$t"
  touch "$build/logs/$t.started"
  # Inputs up to 16 KB: seeds are cut to that size, and longer ones only slow the run.
  local fork=()
  [ "$forks" -gt 0 ] && fork=(-fork="$forks" -ignore_crashes=0)
  nice "$bin/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -print_final_stats=1 -max_len=16384 \
    -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 -artifact_prefix="$build/findings/$t/" \
    "$build/corpus/$t" "$build/seeds/$t" >"$log" 2>&1 || true
}
mkdir -p "$build/logs"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf "%-14s %12s %9s %8s %8s %s\n" target executions exec/s cov features findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$forks" -gt 0 ]; then  # fork mode: totals from its last status line
    execs=$(grep -aoE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
    rate=$(( ${execs:-0} / seconds ))
  fi
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  n=$(find "$build/findings/$t" -type f -newer "$build/logs/$t.started" | wc -l)
  [ "$n" -gt 0 ] && found=1
  printf "%-14s %12s %9s %8s %8s %s\n" "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$n"
done
echo "logs: $build/logs; findings: $build/findings"
exit "$found"

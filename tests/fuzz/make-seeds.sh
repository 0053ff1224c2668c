#!/usr/bin/env bash
# Makes the fuzz targets' seed corpora: one folder per target under OUTDIR.
# Video seeds come from the media files given (default: every WMV/ASF file of
# ../shared/media and the stream writer's coverage streams in
# tests/data/vc1write), each file giving configuration and access units of
# its stream; the audio targets get a fixed structured set.
#   tests/fuzz/make-seeds.sh [OUTDIR] [MEDIA_FILE...]
# Builds the host variant's seed maker when it is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$ROOT/build/fuzz/seeds}"
[ $# -gt 0 ] && shift
media=("$@")
if [ ${#media[@]} -eq 0 ]; then
  shopt -s nullglob
  media=("$ROOT"/../shared/media/*.wmv "$ROOT"/../shared/media/*.asf
         "$ROOT"/tests/data/vc1write/*.rcv "$ROOT"/tests/data/vc1write/*.vc1)
  shopt -u nullglob
  if [ ! -d "$ROOT/../shared/media" ]; then
    echo "make-seeds: no sample media in $ROOT/../shared/media; seeds from the coverage streams only" >&2
  fi
fi
maker="$ROOT/build/host/tests/fuzz_make_seeds"
if [ ! -x "$maker" ]; then
  JOBS="${JOBS:-4}" "$ROOT/scripts/build.sh" host >/dev/null
fi
cmake --build "$ROOT/build/host" --target fuzz_make_seeds >/dev/null
"$maker" "$out" "${media[@]}"

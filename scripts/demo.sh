#!/usr/bin/env bash
# The main job: build the host plug-ins, run the engine stand-in on a video
# sample, then play a short piece of music through the audio renderer with an
# effect. The exit status is the video demo's; the audio part only reports.
# It installs and builds only what it needs: the host plug-ins and the two
# host programs (no cross compilers, no tests).
#
#   scripts/demo.sh [FILE]       # FILE: a video file of your own instead of a sample
# Without ../shared/media and without FILE, tools/vc1write makes a clip to decode.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh" demo
QOR_BUILD_TESTS=OFF "$ROOT/scripts/build.sh" host qorplay qorrender

# Without sample media (a bare clone) the stream writer makes the clip to decode.
if [ $# -eq 0 ] && ! ls "$ROOT"/../shared/media/wmv[123]_* "$ROOT"/../shared/media/wvc1_* >/dev/null 2>&1; then
  QOR_BUILD_TESTS=OFF "$ROOT/scripts/build.sh" host vc1write
  clip="$ROOT/build/demo/vc1write_demo.vc1"
  mkdir -p "$ROOT/build/demo"
  "$ROOT/build/host/tools/vc1write/vc1write" --demo-clip "$clip"
  echo "demo: no sample media in ../shared/media: decoding a clip made by tools/vc1write"
  set -- "$clip"
fi

status=0
"$ROOT/build/host/tools/qorplay/qorplay" --demo "$@" || status=$?

audio_demo() {
  local qorrender="$ROOT/build/host/tools/qorrender/qorrender"
  local out="$ROOT/build/demo/audio"
  if [ ! -x "$qorrender" ]; then
    echo "demo: no qorrender (libsndfile missing?): audio part left out" >&2
    return 1
  fi
  mkdir -p "$out"
  echo "demo: audio: 4 s of music through the renderer, effect mode 1 (spatialiser)"
  "$qorrender" --generate-music 4 --rate 48000 "$out/music.wav" >/dev/null
  # The renderer logs each track start on stderr; it is shown only on failure.
  if ! "$qorrender" --quiet --mode 1 --strength 3 --bass 3 "$out/music.wav" "$out/music_mode1.wav" \
       2>"$out/render.log"; then
    cat "$out/render.log" >&2
    return 1
  fi
  rm -f "$out/render.log"
  if command -v sox >/dev/null 2>&1; then
    sox -M "$out/music.wav" "$out/music_mode1.wav" -n spectrogram -x 1000 -Y 600 -z 100 \
      -t "music (top) and through effect mode 1 (bottom)" -o "$out/music_mode1.png"
  fi
  echo "demo: audio outputs are in $out (listen: play $out/music_mode1.wav; more: scripts/render-effects.sh)"
}
audio_demo || echo "demo: the audio part failed (the exit status stays the video demo's)" >&2
exit "$status"

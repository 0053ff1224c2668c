#!/usr/bin/env bash
# Renders listening material through every effect mode of the audio plug-in
# and draws spectrograms (input above output) and waveform comparisons.
#
#   scripts/render-effects.sh            # 8 s of material into build/effects/
#
# Environment: QORRENDER (a built qorrender; skips the build), EFFECTS_OUT
# (output folder), EFFECTS_SECONDS (length of the material), EFFECTS_RATE (Hz).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
out="${EFFECTS_OUT:-$ROOT/build/effects}"
seconds="${EFFECTS_SECONDS:-8}"
rate="${EFFECTS_RATE:-48000}"

qorrender="${QORRENDER:-}"
if [ -z "$qorrender" ]; then
  "$ROOT/scripts/install-deps.sh" effects
  JOBS="${JOBS:-4}" QOR_BUILD_TESTS=OFF "$ROOT/scripts/build.sh" host qorrender
  qorrender="$ROOT/build/host/tools/qorrender/qorrender"
fi
if [ ! -x "$qorrender" ]; then
  echo "render-effects: no qorrender at $qorrender (is libsndfile installed?)" >&2
  exit 1
fi
mkdir -p "$out"

have_sox=1
if ! command -v sox >/dev/null 2>&1; then
  have_sox=0
  echo "render-effects: *** sox is not installed: WAVs only, NO SPECTROGRAMS ***" >&2
fi
have_python=1
if ! command -v python3 >/dev/null 2>&1; then
  have_python=0
  echo "render-effects: python3 is missing: no waveform pictures" >&2
fi

music="$out/input_music.wav"
scene="$out/input_51.wav"
"$qorrender" --generate-music "$seconds" --rate "$rate" "$music" >/dev/null
"$qorrender" --generate-51 "$seconds" --rate "$rate" "$scene" >/dev/null

# name, input, mode, effect strength, bass strength, what it is
renders=(
  "mode0    $music 0 0 0 bypass"
  "mode1    $music 1 3 3 spatialiser"
  "mode2    $music 2 4 2 live_room"
  "mode3    $music 3 4 2 widener"
  "mode4    $music 4 3 5 bass_and_width"
  "mode5    $music 5 0 0 equaliser_(passes_through)"
  "mode6    $music 6 0 0 virtual_surround"
  "mode0_51 $scene 0 0 0 5.1_downmix"
  "mode6_51 $scene 6 0 0 5.1_virtual_surround"
)

# The close-up: two seconds from the middle, 0 ... 6 kHz, where the material lives.
zoom_at="$(awk -v s="$seconds" 'BEGIN { print s / 2 }')"
zoom_for="$(awk -v s="$seconds" 'BEGIN { print (s / 2 < 2 ? s / 2 : 2) }')"

spectrograms() {  # name title input.wav rendered.wav
  # Merged channels: the input's rows on top, the rendered pair below.
  local note="top: input channels, bottom: output L R (the output lags by the speed stage)"
  sox -M "$3" "$4" -n spectrogram -x 1200 -Y 900 -z 100 -t "$2" -c "$note" -o "$out/$1.png"
  sox -M "$3" "$4" -n trim "$zoom_at" "$zoom_for" rate 12k spectrogram -x 1200 -Y 900 -z 100 \
    -t "$2, ${zoom_for} s from ${zoom_at} s, 0-6 kHz" -c "$note" -o "$out/$1_zoom.png"
}

for r in "${renders[@]}"; do
  read -r name input mode strength bass what <<<"$r"
  wav="$out/$name.wav"
  # The renderer logs every track start on stderr; show it only when the run fails.
  if ! summary="$("$qorrender" --quiet --mode "$mode" --strength "$strength" --bass "$bass" \
                  "$input" "$wav" 2>"$out/.stderr")"; then
    cat "$out/.stderr" >&2
    echo "render-effects: rendering $name failed" >&2
    exit 1
  fi
  level="$(grep '^level' <<<"$summary" | sed 's/; track.*//')"
  title="mode $mode ${what//_/ } (strength $strength, bass $bass)"
  printf '%-9s %-44s %s\n' "$name" "$title" "$level"
  [ -s "$wav" ] || { echo "render-effects: $wav was not written" >&2; exit 1; }
  if ((have_sox)); then
    spectrograms "$name" "$title" "$input" "$wav"
  fi
  if ((have_python)); then
    python3 "$ROOT/scripts/waveform_png.py" "$out/${name}_wave.png" "$title" "$input:IN" "$wav:OUT"
  fi
done
rm -f "$out/.stderr"
if ((have_sox)); then
  echo "spectrograms: $out/mode*.png, close-ups $out/mode*_zoom.png (input rows above output rows)"
fi
echo "renders: $out/mode*.wav (listen with: play $out/mode1.wav, or any player)"

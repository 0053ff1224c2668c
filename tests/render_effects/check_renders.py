#!/usr/bin/env python3
"""Runs scripts/render-effects.sh on one second of material with a built
qorrender and checks what it leaves behind: both inputs, one stereo render
per mode that differs from every other render, and the pictures.

    check_renders.py SCRIPT QORRENDER OUT_DIR"""
import os
import shutil
import subprocess
import sys
import wave

RATE = 48000
SECONDS = 1
BLOCK = 1024  # frames per renderer buffer
RENDERS = ["mode0", "mode1", "mode2", "mode3", "mode4", "mode5", "mode6", "mode0_51", "mode6_51"]

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def read(path):
    with wave.open(path, "rb") as w:
        return w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes(), w.readframes(w.getnframes())


def is_png(path):
    try:
        with open(path, "rb") as f:
            return f.read(8) == b"\x89PNG\r\n\x1a\n" and os.path.getsize(path) > 1000
    except OSError:
        return False


def main(script, qorrender, out):
    shutil.rmtree(out, ignore_errors=True)
    env = dict(os.environ, QORRENDER=qorrender, EFFECTS_OUT=out, EFFECTS_SECONDS=str(SECONDS),
               EFFECTS_RATE=str(RATE))
    run = subprocess.run(["bash", script], env=env, capture_output=True, text=True, timeout=120)
    sys.stdout.write(run.stdout)
    sys.stdout.write(run.stderr)
    if run.returncode != 0:
        fail(f"render-effects.sh exited {run.returncode}")
        return

    for name, channels in (("input_music", 2), ("input_51", 6)):
        ch, rate, width, frames, _ = read(os.path.join(out, name + ".wav"))
        if (ch, rate, width, frames) != (channels, RATE, 2, RATE * SECONDS):
            fail(f"{name}.wav is {ch} ch, {rate} Hz, {8 * width} bit, {frames} frames")

    seen = {}
    for name in RENDERS:
        path = os.path.join(out, name + ".wav")
        if not os.path.exists(path):
            fail(f"{name}.wav is missing")
            continue
        ch, rate, width, frames, data = read(path)
        # The speed stage writes whole buffers: at most one buffer stays behind.
        if ch != 2 or rate != RATE or width != 2 or not RATE * SECONDS - BLOCK <= frames <= RATE * SECONDS:
            fail(f"{name}.wav is {ch} ch, {rate} Hz, {8 * width} bit, {frames} frames")
        if data.count(0) == len(data):
            fail(f"{name}.wav is silent")
        if data in seen:
            fail(f"{name}.wav is the same as {seen[data]}.wav: the mode did not reach the renderer")
        seen.setdefault(data, name)
        if not is_png(os.path.join(out, name + "_wave.png")):
            fail(f"{name}_wave.png is missing or not a PNG")

    if shutil.which("sox"):
        for name in RENDERS:
            for suffix in ("", "_zoom"):
                if not is_png(os.path.join(out, name + suffix + ".png")):
                    fail(f"{name}{suffix}.png is missing or not a PNG")
    else:
        print("*** SKIPPED: sox is not installed, the spectrograms were not drawn or checked ***")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("render-effects: all renders and pictures present")

#!/usr/bin/env python3
"""Draws the waveforms of 16-bit WAV files one channel per row, all rows on
the same full-scale axis, so levels and timing can be compared by eye.

    waveform_png.py OUT.png TITLE IN.wav[:LABEL] [MORE.wav[:LABEL] ...]

Each column shows the range of the samples it covers (light) and their rms
(bright). Standard library only."""
import struct
import sys
import wave
import zlib
from array import array

# 3 x 5 pixel glyphs, five rows top to bottom, '#' set.
FONT = {
    'A': ".#. #.# ### #.# #.#", 'B': "##. #.# ##. #.# ##.", 'C': ".## #.. #.. #.. .##",
    'D': "##. #.# #.# #.# ##.", 'E': "### #.. ##. #.. ###", 'F': "### #.. ##. #.. #..",
    'G': ".## #.. #.# #.# .##", 'H': "#.# #.# ### #.# #.#", 'I': "### .#. .#. .#. ###",
    'J': "..# ..# ..# #.# .#.", 'K': "#.# #.# ##. #.# #.#", 'L': "#.. #.. #.. #.. ###",
    'M': "#.# ### ### #.# #.#", 'N': "##. #.# #.# #.# #.#", 'O': ".#. #.# #.# #.# .#.",
    'P': "##. #.# ##. #.. #..", 'Q': ".#. #.# #.# ##. .##", 'R': "##. #.# ##. #.# #.#",
    'S': ".## #.. .#. ..# ##.", 'T': "### .#. .#. .#. .#.", 'U': "#.# #.# #.# #.# ###",
    'V': "#.# #.# #.# #.# .#.", 'W': "#.# #.# ### ### #.#", 'X': "#.# #.# .#. #.# #.#",
    'Y': "#.# #.# .#. .#. .#.", 'Z': "### ..# .#. #.. ###",
    '0': "### #.# #.# #.# ###", '1': ".#. ##. .#. .#. ###", '2': "##. ..# .#. #.. ###",
    '3': "##. ..# .#. ..# ##.", '4': "#.# #.# ### ..# ..#", '5': "### #.. ##. ..# ##.",
    '6': ".## #.. ### #.# ###", '7': "### ..# .#. .#. .#.", '8': "### #.# ### #.# ###",
    '9': "### #.# ### ..# ##.", ' ': "... ... ... ... ...", '.': "... ... ... ... .#.",
    ',': "... ... ... .#. #..", '-': "... ... ### ... ...", ':': "... .#. ... .#. ...",
    '%': "#.# ..# .#. #.. #.#", '(': "..# .#. .#. .#. ..#", ')': "#.. .#. .#. .#. #..",
    '/': "..# ..# .#. #.. #..", '+': "... .#. ### .#. ...", '=': "... ### ... ### ...",
    '_': "... ... ... ... ###",
}

SCALE = 2  # glyph pixel size
BG, ROW_BG, AXIS, TEXT = (16, 16, 20), (28, 28, 34), (70, 70, 80), (230, 230, 230)
COLOURS = [((60, 100, 170), (110, 170, 255)), ((170, 100, 30), (255, 170, 60)), ((60, 140, 80), (110, 220, 130))]


def glyph(ch):
    return FONT.get(ch.upper(), FONT[' ']).replace(' ', '')


def read_wav(path):
    with wave.open(path, 'rb') as w:
        if w.getsampwidth() != 2:
            sys.exit(f"waveform_png: {path} is not 16-bit PCM")
        ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        data = array('h')
        data.frombytes(w.readframes(n))
    if sys.byteorder == 'big':
        data.byteswap()
    return ch, rate, data


class Image:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(bytes(BG) * (w * h))

    def fill(self, x0, y0, x1, y1, c):
        x0, x1 = max(0, x0), min(self.w, x1)
        y0, y1 = max(0, y0), min(self.h, y1)
        if x0 >= x1:
            return
        row = bytes(c) * (x1 - x0)
        for y in range(y0, y1):
            o = (y * self.w + x0) * 3
            self.px[o:o + len(row)] = row

    def text(self, x, y, s, c=TEXT):
        for ch in s:
            g = glyph(ch)
            for r in range(5):
                for k in range(3):
                    if g[r * 3 + k] == '#':
                        self.fill(x + k * SCALE, y + r * SCALE, x + (k + 1) * SCALE, y + (r + 1) * SCALE, c)
            x += 4 * SCALE

    def png(self, path):
        raw = b"".join(b"\0" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, 'wb') as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out, title, inputs = argv[1], argv[2], argv[3:]
    rows = []  # (label, samples, channel, channels, colour index, rate)
    longest = 0.0
    for i, arg in enumerate(inputs):
        path, _, label = arg.partition(':')
        ch, rate, data = read_wav(path)
        names = ["L", "R"] if ch == 2 else ["FL", "FR", "C", "LFE", "SL", "SR"] if ch == 6 else [str(c + 1) for c in range(ch)]
        for c in range(ch):
            rows.append((f"{label or 'FILE ' + str(i + 1)} {names[c]}", data, c, ch, i % len(COLOURS), rate))
        longest = max(longest, len(data) / ch / rate if ch and rate else 0.0)
    left, top, width, row_h, gap = 110, 40, 1100, 90, 6
    img = Image(left + width + 20, top + len(rows) * (row_h + gap) + 30)
    img.text(10, 10, title)
    for r, (label, data, c, ch, colour, rate) in enumerate(rows):
        y0 = top + r * (row_h + gap)
        mid = y0 + row_h // 2
        img.fill(left, y0, left + width, y0 + row_h, ROW_BG)
        img.fill(left, mid, left + width, mid + 1, AXIS)
        img.text(10, mid - 5, label, COLOURS[colour][1])
        frames = len(data) // ch
        seconds_per_px = longest / width
        light, bright = COLOURS[colour]
        for x in range(width):
            a = int(x * seconds_per_px * rate)
            b = min(frames, int((x + 1) * seconds_per_px * rate))
            if a >= b:
                continue
            col = data[a * ch + c:b * ch + c:ch]
            lo, hi = min(col), max(col)
            rms = (sum(v * v for v in col) / len(col)) ** 0.5
            py = lambda v: mid - int(v * (row_h // 2 - 2) / 32768)
            img.fill(left + x, py(hi), left + x + 1, py(lo) + 1, light)
            img.fill(left + x, py(rms), left + x + 1, py(-rms) + 1, bright)
    # Time axis: a tick per second.
    ybase = top + len(rows) * (row_h + gap)
    for s in range(int(longest) + 1):
        x = left + int(s / longest * width) if longest else left
        img.fill(x, ybase, x + 1, ybase + 6, AXIS)
        img.text(x - 2, ybase + 10, f"{s}", AXIS)
    img.text(10, ybase + 10, "TIME S", AXIS)
    img.png(out)


if __name__ == '__main__':
    main(sys.argv)

#!/usr/bin/env python3
"""Checks the decoder library's layout rules; prints every breach, exits 1 on any.

  - common/ and dsp/ include no codec header (vc1/, wmv/); vc1/ and wmv/
    include none of each other's;
  - only dsp/arm/ and dsp/x86/ name an architecture (__ARM_NEON, __ARM_ARCH,
    arm_neon.h, x86 intrinsics and macros);
  - with --library: no two objects of the archive call each other (from the
    symbols each defines and uses, read with nm).

usage: check_layout.py SRC_DIR [--library LIB.a --nm NM]
"""
import collections
import os
import re
import subprocess
import sys

ARCH_WORDS = re.compile(r'__ARM_NEON|__ARM_ARCH|arm_neon\.h|__x86_64__|__i386__|__SSE|__AVX|[a-z]mmintrin\.h')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
FORBIDDEN = {'common': ('vc1/', 'wmv/'), 'dsp': ('vc1/', 'wmv/'), 'vc1': ('wmv/',), 'wmv': ('vc1/',)}


def source_breaches(src):
    breaches = []
    for folder, _, files in os.walk(src):
        rel = os.path.relpath(folder, src)
        room = rel.split(os.sep)[0]
        arch_folder = rel.replace(os.sep, '/') in ('dsp/arm', 'dsp/x86')
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(rel, name)
            text = open(os.path.join(folder, name), encoding='utf-8').read()
            for inc in INCLUDE.findall(text):
                if any(inc.startswith(p) for p in FORBIDDEN.get(room, ())):
                    breaches.append('%s includes %s' % (path, inc))
            if not arch_folder and ARCH_WORDS.search(text):
                breaches.append('%s names an architecture outside dsp/arm and dsp/x86' % path)
    return breaches


def call_circles(library, nm):
    out = subprocess.run([nm, '-A', library], capture_output=True, text=True, check=True).stdout
    defined, used = {}, collections.defaultdict(set)
    for line in out.splitlines():
        parts = line.split(':', 2)
        if len(parts) < 3:
            continue
        obj, fields = parts[1], parts[2].split()
        if len(fields) == 2 and fields[0] == 'U':
            used[obj].add(fields[1])
        elif len(fields) == 3 and fields[1] in 'TDRB':
            defined.setdefault(fields[2], obj)
    calls = collections.defaultdict(set)
    for obj, symbols in used.items():
        for s in symbols:
            d = defined.get(s)
            if d and d != obj:
                calls[obj].add(d)
    pairs = sorted({tuple(sorted((a, b))) for a in calls for b in calls[a] if a in calls.get(b, ())})
    return ['%s and %s call each other' % p for p in pairs]


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    breaches = source_breaches(argv[1])
    if '--library' in argv:
        nm = argv[argv.index('--nm') + 1] if '--nm' in argv else 'nm'
        breaches += call_circles(argv[argv.index('--library') + 1], nm)
    for b in breaches:
        print(b)
    print('layout: %d breaches' % len(breaches))
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Executed ARM instructions per function under qemu-arm: the top functions of
one of our ARM builds' decode-only program on a sample.

qemu's block-counting plug-in (contrib/plugins/hotblocks.c of Debian's qemu
source package, built as arm_insns.py builds its counter, made to report every
block) gives each block's start, length and executions; starts map to
functions with the cross toolchain's nm, in the program and in the libraries
it loads at the addresses qemu gave them. As in arm_insns.py a figure is the
count of pictures 0..N-1 minus that of picture 0 alone, per macroblock of the
other N - 1 pictures. Counts repeat exactly.

Usage: bench/peers/arm_profile.py [--variant armv5] [--pictures N] [--top N] [SAMPLE]
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import arm_insns  # noqa: E402
import peer_media as pm  # noqa: E402

SYSROOT = "/usr/arm-linux-gnueabi"


def block_plugin():
    # The stock plug-in reports only its 20 hottest blocks.
    return arm_insns.qemu_plugin("hotblocks", "contrib/plugins/hotblocks.c",
                                 lambda text: text.replace("static guint64 limit = 20;",
                                                           "static guint64 limit = G_MAXUINT64;"))


def qemu(args, log=None):
    cmd = ["qemu-arm", "-L", SYSROOT] + (["-D", log] if log else []) + args
    return subprocess.run(cmd, capture_output=True, text=True)


def symbols(nm, path, base, dynamic):
    """(address, name) of the functions of one loaded file, sorted."""
    out = subprocess.run([nm, "-C", "-n", "--defined-only"] + (["-D"] if dynamic else []) + [path],
                         capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwWiI":
            found.append((base + int(parts[0], 16), parts[2]))
    return found


def modules(nm, exe, start_code):
    """Symbols of the program and of every library the loader maps for it."""
    table = symbols(nm, exe, start_code, False)
    listing = qemu(["-E", "LD_TRACE_LOADED_OBJECTS=1", exe]).stdout
    for m in re.finditer(r"^\s*(?:(\S+) => )?(\S+) \((0x[0-9a-f]+)\)", listing, re.M):
        name, path, base = m.group(1) or m.group(2), m.group(2), int(m.group(3), 16)
        inside = SYSROOT + path
        found = symbols(nm, inside if os.path.exists(inside) else path, base, True)
        table += [(a, f"{n} ({os.path.basename(name)})") for a, n in found]
    table.sort()
    return table


def profile(plugin, exe, path, pictures):
    """Executed instructions per block start, and the program's load address."""
    with tempfile.NamedTemporaryFile(suffix=".log") as log:
        p = qemu(["-plugin", plugin + ",inline=on", "-d", "plugin,page", exe, "--limit", str(pictures), path],
                 log.name)
        if p.returncode != 0:
            raise RuntimeError(f"exit {p.returncode}: {exe} {path}\n{p.stderr[-2000:]}")
        text = open(log.name).read()
    start = int(re.search(r"^start_code\s+0x([0-9a-f]+)", text, re.M).group(1), 16)
    blocks = collections.Counter()
    for m in re.finditer(r"^0x([0-9a-f]+), \d+, (\d+), (\d+)$", text, re.M):
        blocks[int(m.group(1), 16)] += int(m.group(2)) * int(m.group(3))
    return blocks, start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--variant", default="armv5")
    ap.add_argument("--pictures", type=int, default=100)
    ap.add_argument("--top", type=int, default=25)
    ap.add_argument("sample", nargs="?", default="wmv3_main_720x576_newsite.wmv")
    args = ap.parse_args()

    path = args.sample if os.path.exists(args.sample) else os.path.join(pm.MEDIA, args.sample)
    if not os.path.exists(path):
        sys.exit(f"{path}: missing")
    build = pm.host_build(args.variant)
    exe = os.path.join(build, "bench", "peers", "decode_only")
    nm = next(line.split("=", 1)[1] for line in open(os.path.join(build, "CMakeCache.txt"))
              if line.startswith("CMAKE_NM:"))
    plugin = block_plugin()
    st = [int(x) for x in qemu([exe, "--stats", path]).stdout.split()]
    mbs = ((st[4] + 15) // 16) * ((st[5] + 15) // 16) * (args.pictures - 1)

    many, start = profile(plugin, exe, path, args.pictures)
    one, _ = profile(plugin, exe, path, 1)
    table = modules(nm.strip(), exe, start)
    addrs = [a for a, _ in table]
    per_function = collections.Counter()
    for blocks, sign in ((many, 1), (one, -1)):
        for pc, n in blocks.items():
            i = bisect.bisect_right(addrs, pc) - 1
            per_function[table[i][1] if i >= 0 else f"0x{pc:x}"] += sign * n
    total = sum(per_function.values())
    name = os.path.splitext(os.path.basename(path))[0]
    print(f"{args.variant}, {name}, pictures 1..{args.pictures - 1}: {total / mbs:,.0f} instructions per macroblock")
    print("| function | instructions/MB | share |")
    print("|---|---|---|")
    for function, n in per_function.most_common(args.top):
        print(f"| {function[:100]} | {n / mbs:,.0f} | {100 * n / total:.1f} % |")


if __name__ == "__main__":
    main()

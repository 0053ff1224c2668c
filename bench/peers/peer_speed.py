#!/usr/bin/env python3
"""Host decoding speed next to peer decoders on the same pictures and bits.

For each chosen sample our own decoded pictures are encoded to VP8 (vpxenc,
two passes) and MPEG-2 (mjpegtools' mpeg2enc) at the sample's video bitrate;
then our decoder (bench/peers/decode_only, no output), `vpxdec --noblit -t 1`
and `mpeg2dec -o null` (also `-c`, its plain C) decode them, each pair
alternated on one pinned core. Times are the CPU time (user + system) of the
whole process, the best of the runs (the median with --median: on a busy
machine the best is the steadier figure); a ratio above 1 means we are faster.

Usage: bench/peers/peer_speed.py [--runs N] [--core N] [--variant host] [SAMPLE...]
"""
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_media as pm  # noqa: E402


def cpu_seconds(cmd, core):
    p = subprocess.Popen(["taskset", "-c", str(core)] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(cmd))
    return usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--core", type=int, default=os.cpu_count() - 1)
    ap.add_argument("--variant", default="host")
    ap.add_argument("--median", action="store_true")
    ap.add_argument("samples", nargs="*")
    args = ap.parse_args()

    pm.install_host_peers()
    host = pm.host_build("host")
    build = host if args.variant == "host" else pm.host_build(args.variant)
    ours_bin = os.path.join(build, "bench", "peers", "decode_only")
    chosen = [s for s in pm.SAMPLES if not args.samples or any(a in s[0] for a in args.samples)]

    rows = []
    for sample, kinds in chosen:
        path = os.path.join(pm.MEDIA, sample)
        if not os.path.exists(path):
            pm.log(f"{sample}: missing from {pm.MEDIA}, skipped")
            continue
        pm.ensure_encoded(host, sample, kinds)
        st = pm.stats(ours_bin, path)
        peers = []
        if "vp8" in kinds:
            peers.append(("libvpx", ["vpxdec", "--noblit", "-t", "1", pm.encoded_path(sample, "vp8")]))
        if "mpeg2" in kinds:
            peers.append(("libmpeg2", ["mpeg2dec", "-o", "null", pm.encoded_path(sample, "mpeg2")]))
            peers.append(("libmpeg2 -c", ["mpeg2dec", "-c", "-o", "null", pm.encoded_path(sample, "mpeg2")]))
        for peer, cmd in peers:
            ours, theirs = [], []
            for _ in range(args.runs):
                ours.append(cpu_seconds([ours_bin, path], args.core))
                theirs.append(cpu_seconds(cmd, args.core))
            pick = statistics.median if args.median else min
            o, t = pick(ours), pick(theirs)
            mbs = ((st["width"] + 15) // 16) * ((st["height"] + 15) // 16) * st["units"]
            rows.append((os.path.splitext(sample)[0], peer, o, t, mbs))
            print(f"{rows[-1][0]:<28} {peer:<12} ours {o:7.3f} s  peer {t:7.3f} s  ratio {t / o:5.2f}",
                  file=sys.stderr, flush=True)

    print(f"\nvariant {args.variant}, core {args.core}, {'median' if args.median else 'best'} of {args.runs} runs "
          "(CPU seconds per whole decode)")
    print(f"| {'content':<28} | {'peer':<12} | {'ours s':>7} | {'peer s':>7} | {'ours MB/s':>9} | {'ratio ours/peer':>15} |")
    print(f"|{'-' * 30}|{'-' * 14}|{'-' * 9}|{'-' * 9}|{'-' * 11}|{'-' * 17}|")
    for name, peer, o, t, mbs in rows:
        print(f"| {name:<28} | {peer:<12} | {o:7.3f} | {t:7.3f} | {mbs / o:9.0f} | {t / o:15.2f} |")


if __name__ == "__main__":
    main()

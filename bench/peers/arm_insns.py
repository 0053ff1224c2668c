#!/usr/bin/env python3
"""Executed ARM instructions per macroblock under qemu-arm: our armv5, armv6
and armv7 builds next to Debian's own armel and armhf builds of vpxdec and
mpeg2dec, on the same pictures and bits (the encodings of peer_speed.py).

Counts come from qemu's instruction-counting plug-in, built from Debian's qemu
source package; the ARM peers are downloaded with a private apt configuration
and unpacked with dpkg -x (nothing foreign is installed). A figure is the
count of decoding pictures 0..N-1 minus that of picture 0 alone, divided by
(N-1) times the macroblocks of a picture: decode only, the start-up, file
reading and the first (intra) picture cancel. Counts repeat exactly.

Usage: bench/peers/arm_insns.py [--pictures N] [--variants armv5,armv6,armv7] [SAMPLE...]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_media as pm  # noqa: E402

ARM = os.path.join(pm.WORK, "arm")
APT = os.path.join(ARM, "apt")
MIRROR = os.environ.get("QOR_DEBIAN_MIRROR", "http://deb.debian.org/debian")
SECURITY = os.environ.get("QOR_DEBIAN_SECURITY", "http://deb.debian.org/debian-security")
# What vpxdec and mpeg2dec load (mpeg2dec links the SDL and X11 outputs).
ARM_PACKAGES = """vpx-tools libvpx7 mpeg2dec libmpeg2-4 libc6 libgcc-s1 libstdc++6 libsdl1.2debian libsdl1.2-compat
libsdl2-2.0-0 libx11-6 libxext6 libxv1 libxcb1 libxau6 libxdmcp6 libbsd0 libmd0 libasound2 libpulse0 libdbus-1-3
libsystemd0 libcap2 libgcrypt20 libgpg-error0 liblz4-1 liblzma5 libzstd1 libsndfile1 libflac12 libogg0 libvorbis0a
libvorbisenc2 libopus0 libmpg123-0 libmp3lame0 libasyncns0 libx11-xcb1 libxcursor1 libxfixes3 libxi6 libxrandr2
libxrender1 libxss1 libxkbcommon0 libwayland-client0 libwayland-cursor0 libwayland-egl1 libwayland-server0
libdecor-0-0 libdrm2 libgbm1 libexpat1 libffi8 libsamplerate0 libcaca0 libslang2 libncursesw6 libtinfo6 zlib1g
libelogind0""".split()
ARM_ARCHES = ("armel", "armhf")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def apt_config():
    conf = os.path.join(APT, "apt.conf")
    if os.path.exists(conf):
        return conf
    for d in ("lists/partial", "cache/archives/partial", "sources.list.d", "preferences.d"):
        os.makedirs(os.path.join(APT, d), exist_ok=True)
    open(os.path.join(APT, "status"), "a").close()
    with open(os.path.join(APT, "sources.list"), "w") as f:
        f.write(f"deb [arch=armel,armhf] {MIRROR} bookworm main\n"
                f"deb [arch=armel,armhf] {SECURITY} bookworm-security main\n"
                f"deb-src {MIRROR} bookworm main\n"
                f"deb-src {SECURITY} bookworm-security main\n")
    with open(conf + ".part", "w") as f:
        f.write(f'Dir::State "{APT}";\nDir::State::Lists "{APT}/lists";\nDir::State::status "{APT}/status";\n'
                f'Dir::Cache "{APT}/cache";\nDir::Etc::SourceList "{APT}/sources.list";\n'
                f'Dir::Etc::SourceParts "{APT}/sources.list.d";\nDir::Etc::Preferences "{APT}/preferences";\n'
                f'Dir::Etc::PreferencesParts "{APT}/preferences.d";\nAPT::Architecture "armhf";\n'
                'APT::Architectures { "armhf"; "armel"; };\nAcquire::Languages "none";\n')
    env = dict(os.environ, APT_CONFIG=conf + ".part")
    run(["apt-get", "update", "-q"], env=env, stdout=subprocess.DEVNULL)
    os.replace(conf + ".part", conf)
    return conf


def qemu_plugin(name, source, edit=None):
    """A plug-in of the host qemu's source package (`source` within it), built
    against its include/qemu/qemu-plugin.h and glib; `edit` may change its text."""
    lib = os.path.join(ARM, f"lib{name}.so")
    if os.path.exists(lib):
        return lib
    src = os.path.join(ARM, "qemu-src")
    os.makedirs(src, exist_ok=True)
    if not glob.glob(os.path.join(src, "qemu_*.orig.tar.*")):
        env = dict(os.environ, APT_CONFIG=apt_config())
        version = subprocess.run(["dpkg-query", "-W", "-f=${source:Version}", "qemu-user"], capture_output=True,
                                 text=True).stdout.strip()
        pm.log(f"fetching the qemu {version or ''} source package for its plug-ins")
        run(["apt-get", "source", "--download-only", "-q", "qemu=" + version if version else "qemu"], cwd=src, env=env,
            stdout=subprocess.DEVNULL)
    orig = glob.glob(os.path.join(src, "qemu_*.orig.tar.*"))[0]
    run(["tar", "-xf", orig, "--wildcards", "*/" + source, "*/include/qemu/qemu-plugin.h"], cwd=src)
    top = glob.glob(os.path.join(src, "qemu-*/"))[0]
    code = os.path.join(top, source)
    if edit:
        text = open(code).read()
        changed = edit(text)
        if changed == text:
            raise RuntimeError(f"{source}: the expected text to change is not there")
        code = os.path.join(ARM, f"{name}.c")
        with open(code, "w") as f:
            f.write(changed)
    glib = subprocess.run(["pkg-config", "--cflags", "--libs", "glib-2.0"], check=True, capture_output=True,
                          text=True).stdout.split()
    run(["gcc", "-shared", "-fPIC", "-O2", "-I", os.path.join(top, "include", "qemu"), code, "-o", lib] + glib)
    return lib


def insn_plugin():
    return qemu_plugin("insn", "tests/plugin/insn.c")


def sysroot(arch):
    """Debian's own ARM peers and their libraries, unpacked."""
    root = os.path.join(ARM, "root-" + arch)
    if os.path.exists(os.path.join(root, "usr", "bin", "mpeg2dec")):
        return root
    env = dict(os.environ, APT_CONFIG=apt_config())
    debs = os.path.join(ARM, "debs-" + arch)
    os.makedirs(debs, exist_ok=True)
    pm.log(f"downloading Debian's {arch} vpxdec and mpeg2dec")
    run(["apt-get", "download", "-q"] + [p + ":" + arch for p in ARM_PACKAGES], cwd=debs, env=env,
        stdout=subprocess.DEVNULL)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        run(["dpkg", "-x", deb, root])
    # qemu 7.2 does not redirect statx into the -L sysroot: one library folder.
    lib = os.path.join(root, "lib")
    if os.path.isdir(lib) and not os.path.islink(lib):
        run(["cp", "-a", lib + "/.", os.path.join(root, "usr", "lib")])
        shutil.rmtree(lib)
        os.symlink("usr/lib", lib)
    return root


def count(plugin, root, cmd, env=()):
    qemu = ["qemu-arm", "-L", root]
    for e in env:
        qemu += ["-E", e]
    p = subprocess.run(qemu + ["-plugin", plugin, "-d", "plugin"] + cmd, capture_output=True, text=True)
    for line in (p.stdout + p.stderr).splitlines():
        if line.startswith("total insns:"):
            if p.returncode != 0:
                raise RuntimeError(f"exit {p.returncode}: " + " ".join(cmd) + "\n" + p.stderr[-2000:])
            return int(line.split(":")[1])
    raise RuntimeError("no count from: " + " ".join(cmd) + "\n" + p.stderr[-2000:])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--pictures", type=int, default=100)
    ap.add_argument("--variants", default="armv5,armv6,armv7")
    ap.add_argument("samples", nargs="*", default=["newsite"])
    args = ap.parse_args()

    pm.install_host_peers()
    host = pm.host_build("host")
    plugin = insn_plugin()
    roots = {a: sysroot(a) for a in ARM_ARCHES}
    variants = [v for v in args.variants.split(",") if v]
    builds = {v: pm.host_build(v) for v in variants}
    ours_root = "/usr/arm-linux-gnueabi"
    n = args.pictures
    cuts = os.path.join(ARM, "cuts")
    os.makedirs(cuts, exist_ok=True)

    for sample, kinds in pm.SAMPLES:
        if not any(a in sample for a in args.samples):
            continue
        path = os.path.join(pm.MEDIA, sample)
        if not os.path.exists(path):
            pm.log(f"{sample}: missing from {pm.MEDIA}, skipped")
            continue
        pm.ensure_encoded(host, sample, kinds)
        st = pm.stats(os.path.join(host, "bench", "peers", "decode_only"), path)
        mbs = ((st["width"] + 15) // 16) * ((st["height"] + 15) // 16) * (n - 1)

        def per_mb(root, make_cmd, env=()):
            return (count(plugin, root, make_cmd(n), env) - count(plugin, root, make_cmd(1), env)) / mbs

        rows = {}
        for v in variants:
            exe = os.path.join(builds[v], "bench", "peers", "decode_only")
            rows[v] = per_mb(ours_root, lambda k: [exe, "--limit", str(k), path])
            pm.log(f"{sample}: ours {v}: {rows[v]:,.0f}")
        ivf = pm.encoded_path(sample, "vp8")
        m2v = pm.encoded_path(sample, "mpeg2")
        base = os.path.join(cuts, os.path.splitext(sample)[0])
        pm.cut_mpeg2(m2v, f"{base}.1.m2v", 1)
        pm.cut_mpeg2(m2v, f"{base}.{n}.m2v", n)
        peer = {}
        for arch in ARM_ARCHES:
            r = roots[arch]
            vpxdec = os.path.join(r, "usr", "bin", "vpxdec")
            mpeg2dec = os.path.join(r, "usr", "bin", "mpeg2dec")
            libdir = os.path.join(r, "usr", "lib", "arm-linux-gnueabihf" if arch == "armhf" else "arm-linux-gnueabi")
            plain = [f"LD_LIBRARY_PATH={libdir}"]
            peer[(arch, "libvpx")] = per_mb(
                r, lambda k: [vpxdec, "--noblit", "-t", "1", f"--limit={k}", ivf], plain)
            peer[(arch, "libmpeg2")] = per_mb(r, lambda k: [mpeg2dec, "-o", "null", f"{base}.{k}.m2v"], plain)
            if arch == "armhf":
                neon = [f"LD_LIBRARY_PATH={libdir}/vfp/neon:{libdir}"]
                peer[(arch, "libvpx neon")] = per_mb(
                    r, lambda k: [vpxdec, "--noblit", "-t", "1", f"--limit={k}", ivf], neon)
            pm.log(f"{sample}: peers {arch} done")

        print(f"\n{os.path.splitext(sample)[0]}: executed instructions per macroblock, pictures 1..{n - 1}")
        print("| peer build | instructions/MB |")
        print("|---|---|")
        for (arch, name), value in peer.items():
            print(f"| {name} ({arch}) | {value:,.0f} |")
        print("\n| our build | ours | libvpx | libmpeg2 | ratio to libvpx / libmpeg2 |")
        print("|---|---|---|---|---|")
        against = {"armv5": ("armel", "libvpx"), "armv6": ("armhf", "libvpx"), "armv7": ("armhf", "libvpx neon")}
        for v in variants:
            arch, vpx = against.get(v, ("armel", "libvpx"))
            a, b = peer[(arch, vpx)], peer[(arch, "libmpeg2")]
            print(f"| {v} ({vpx}, libmpeg2 {arch}) | {rows[v]:,.0f} | {a:,.0f} | {b:,.0f} | "
                  f"{rows[v] / a:.2f} / {rows[v] / b:.2f} |")


if __name__ == "__main__":
    main()

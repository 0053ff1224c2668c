"""Shared pieces of the peer benchmarks: the chosen samples, their video
bitrate, and the VP8 and MPEG-2 encodings of our own decoded pictures that the
peers decode.

Encodings are made once and kept under build/peers/encoded (delete the folder
to make them again); the decoded pictures are only held while encoding.
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.path.join(ROOT, "build", "peers")
ENCODED = os.path.join(WORK, "encoded")
MEDIA = os.environ.get("QOR_MEDIA", os.path.join(ROOT, "..", "shared", "media"))

# name, peers that get an encoding of it
SAMPLES = [
    ("wmv3_main_720x576_newsite.wmv", ("vp8", "mpeg2")),
    ("wmv3_main_1920x1020_hd.wmv", ("vp8", "mpeg2")),
    ("wvc1_ap_1368x768_bframes.wmv", ("vp8", "mpeg2")),
    ("wvc1_ap_1280x720_bi.wmv", ("vp8", "mpeg2")),
]
MPEG2_RATES = [(1, 24000 / 1001), (2, 24.0), (3, 25.0), (4, 30000 / 1001), (5, 30.0), (6, 50.0), (7, 60000 / 1001),
               (8, 60.0)]
HOST_PACKAGES = ["vpx-tools", "mpeg2dec", "mjpegtools"]


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def install_host_peers():
    missing = [p for p in ("vpxenc", "vpxdec", "mpeg2dec", "mpeg2enc") if not shutil.which(p)]
    if not missing:
        return
    log("installing the peers: " + " ".join(HOST_PACKAGES))
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + HOST_PACKAGES, check=True)


def host_build(variant="host"):
    """Builds the decode-only driver (and qorplay for the pictures) of one variant."""
    build = os.path.join(ROOT, "build", variant)
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "build.sh"), variant], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, JOBS=os.environ.get("JOBS", "4")))
    if not os.path.exists(os.path.join(build, "bench", "peers", "decode_only")):
        # The benchmark folders are found when configuring; a tree configured
        # before this one existed needs a fresh look.
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "decode_only"], check=True, stdout=subprocess.DEVNULL)
    return build


def stats(decode_only, path):
    """units, bytes, fps, width, height of the video stream of a sample."""
    out = subprocess.run([decode_only, "--stats", path], check=True, capture_output=True, text=True).stdout.split()
    units, size, num, den, w, h = (int(x) for x in out)
    fps = num / den if num and den else 25.0
    return {"units": units, "bytes": size, "fps": fps, "width": w, "height": h}


def kbps(st):
    return st["bytes"] * 8 / (st["units"] / st["fps"]) / 1000


def encoded_path(sample, kind):
    base = os.path.splitext(sample)[0]
    return os.path.join(ENCODED, base + (".ivf" if kind == "vp8" else ".m2v"))


def ensure_encoded(host, sample, kinds):
    """Our decoded pictures of the sample, encoded at its video bitrate."""
    os.makedirs(ENCODED, exist_ok=True)
    todo = [k for k in kinds if not os.path.exists(encoded_path(sample, k))]
    if not todo:
        return
    path = os.path.join(MEDIA, sample)
    st = stats(os.path.join(host, "bench", "peers", "decode_only"), path)
    rate = max(64, int(round(kbps(st))))
    y4m = os.path.join(WORK, "pictures.y4m")
    log(f"{sample}: decoding our pictures for the peers ({rate} kbit/s)")
    subprocess.run([os.path.join(host, "tools", "qorplay", "qorplay"), "--quiet", path, "--y4m", y4m], check=True)
    for kind in todo:
        out = encoded_path(sample, kind)
        tmp = out + ".part"
        log(f"{sample}: encoding {kind}")
        if kind == "vp8":
            # Two passes, a key picture at least every 75 pictures.
            subprocess.run(["vpxenc", "--codec=vp8", "--passes=2", "--good", "--kf-max-dist=75",
                            f"--target-bitrate={rate}", "--ivf", "--quiet", "-o", tmp, y4m], check=True)
        else:
            # MPEG-2 knows only a few frame rates: the nearest one at or above
            # the file's, at the same bits per picture.
            code, legal = next(((c, r) for c, r in MPEG2_RATES if r >= st["fps"] - 0.01), MPEG2_RATES[-1])
            fmt = ["-f", "3", "-F", str(code)]
            rate2 = max(64, int(round(kbps(st) * legal / st["fps"])))
            if st["width"] > 720 or st["height"] > 576:
                fmt += ["--level", "high", "--no-constraints"]
            with open(y4m, "rb") as src:
                subprocess.run(["mpeg2enc"] + fmt + ["-b", str(rate2), "-v", "0", "-o", tmp], stdin=src, check=True)
            if not os.path.exists(tmp):
                raise RuntimeError(f"mpeg2enc made no {tmp}")
        os.replace(tmp, out)
    os.remove(y4m)


def cut_mpeg2(src, dst, pictures):
    """The elementary stream up to its given number of pictures (coded order),
    closed with a sequence end so that the last one is decoded too."""
    data = open(src, "rb").read()
    seen = 0
    i = data.find(b"\x00\x00\x01\x00")
    while i >= 0:
        seen += 1
        if seen > pictures:
            break
        i = data.find(b"\x00\x00\x01\x00", i + 4)
    end = len(data) if i < 0 else i
    with open(dst, "wb") as f:
        f.write(data[:end] + b"\x00\x00\x01\xb7")

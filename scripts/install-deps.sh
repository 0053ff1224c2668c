#!/usr/bin/env bash
# Installs what the build needs from Debian 12's packages, only when missing.
#
#   scripts/install-deps.sh          # everything the test command needs (all variants)
#   scripts/install-deps.sh demo     # only the host build of the plug-ins and the two host programs
#   scripts/install-deps.sh effects  # the demo's, with sox and python3 for scripts/render-effects.sh
#   scripts/install-deps.sh gst      # the demo's, with GStreamer for the elements of gst/
#
# Runs as root, or through sudo otherwise.
set -euo pipefail
group="${1:-all}"
# GStreamer elements (gst/): Debian's core, base, good and ugly packages only.
GST=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base
     gstreamer1.0-plugins-base-apps gstreamer1.0-x gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly)
DEMO=(cmake ninja-build g++ libpng-dev pkg-config libsndfile1-dev)
ALL=("${DEMO[@]}" make python3 g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user googletest libgtest-dev
     libsoundtouch-dev sox "${GST[@]}")
case "$group" in
  demo) PKGS=("${DEMO[@]}") ;;
  effects) PKGS=("${DEMO[@]}" sox python3) ;;
  gst) PKGS=("${DEMO[@]}" "${GST[@]}") ;;
  all) PKGS=("${ALL[@]}") ;;
  *) echo "usage: install-deps.sh [demo|effects|gst|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

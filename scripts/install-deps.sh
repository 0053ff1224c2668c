#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, only when missing.
set -euo pipefail
PKGS=(make cmake ninja-build g++ g++-arm-linux-gnueabi qemu-user googletest libgtest-dev libpng-dev pkg-config python3 binutils-arm-linux-gnueabi libsndfile1-dev libsoundtouch-dev sox)
# GStreamer elements (gst/): Debian's core, base, good and ugly packages only.
PKGS+=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-base-apps gstreamer1.0-x gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

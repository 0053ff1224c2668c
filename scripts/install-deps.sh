#!/usr/bin/env bash
# Installs what the build needs from Debian 12's packages, only when missing.
#
#   scripts/install-deps.sh          # everything the test command needs (all variants)
#   scripts/install-deps.sh demo     # only the host build of the plug-ins and the two host programs
#   scripts/install-deps.sh effects  # the demo's, with sox and python3 for scripts/render-effects.sh
#
# Runs as root, or through sudo otherwise.
set -euo pipefail
group="${1:-all}"
DEMO=(cmake ninja-build g++ libpng-dev pkg-config libsndfile1-dev)
ALL=("${DEMO[@]}" make python3 g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user googletest libgtest-dev
     libsoundtouch-dev sox)
case "$group" in
  demo) PKGS=("${DEMO[@]}") ;;
  effects) PKGS=("${DEMO[@]}" sox python3) ;;
  all) PKGS=("${ALL[@]}") ;;
  *) echo "usage: install-deps.sh [demo|effects|all]" >&2; exit 2 ;;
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

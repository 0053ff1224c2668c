#!/usr/bin/env bash
# The main job: build the host plug-in and run the engine stand-in on a sample.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" host
exec "$ROOT/build/host/tools/qorplay/qorplay" --demo "$@"

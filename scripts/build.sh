#!/usr/bin/env bash
# Configures and builds into build/ (or $TRX_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRX_BUILD_DIR:-$root/build}
cache=${TRX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trx}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTRX_DAWN_DIR="$cache/dawn-0.1.7" >/dev/null
fi
cmake --build "$build" -- --quiet

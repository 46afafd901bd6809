#!/usr/bin/env bash
# Configures and builds.
#   build.sh            the test build: everything, test switches on, into
#                       build/ (or $TRX_BUILD_DIR)
#   build.sh --player   the player's build: the program alone, test switches
#                       off (TRX_TEST_HOOKS=OFF), into build-player/ (or
#                       $TRX_PLAYER_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${TRX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trx}
if [ "${1:-}" = --player ]; then
  build=${TRX_PLAYER_BUILD_DIR:-$root/build-player}
  options=(-DTRX_TEST_HOOKS=OFF -DTRX_FUZZ=OFF)
  targets=(--target trx --target trx113)
else
  build=${TRX_BUILD_DIR:-$root/build}
  options=(-DTRX_TEST_HOOKS=ON)
  targets=()
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTRX_DAWN_DIR="$cache/dawn-0.1.7" "${options[@]}" >/dev/null
fi
# Quiet unless something fails or warns: neither "no work to do" nor the
# status lines of a re-configure after files were added or moved are shown.
cmake --build "$build" "${targets[@]}" -- --quiet 2>&1 | sed -u '/^ninja: no work to do\.$/d; /^-- /d'

#!/usr/bin/env bash
# Sets everything up, builds the player's build (build-player/, without the
# test switches), and runs trx with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --player
exec "${TRX_PLAYER_BUILD_DIR:-$root/build-player}/trx" "$@"

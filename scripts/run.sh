#!/usr/bin/env bash
# Sets everything up, builds, and runs trx with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${TRX_BUILD_DIR:-$root/build}/trx" "$@"

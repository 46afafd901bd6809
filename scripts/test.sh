#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
#   scripts/test.sh [ctest options]        the normal build, in build/
#   scripts/test.sh --sanitize address,undefined [ctest options]
#                                          the suite under AddressSanitizer and
#                                          UndefinedBehaviorSanitizer (leaks
#                                          checked), in build-asan/
#   scripts/test.sh --sanitize thread      the runtime's and the 1.1.3
#                                          engine's tests under
#                                          ThreadSanitizer, in build-tsan/
# TRX_BUILD_DIR overrides the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=${2:?"--sanitize needs a list, e.g. address,undefined or thread"}
  shift 2
fi
"$root/scripts/setup.sh"

if [ -z "$sanitize" ]; then
  "$root/scripts/build.sh"
  cd "${TRX_BUILD_DIR:-$root/build}"
  exec ctest --output-on-failure -j "$(nproc)" "$@"
fi

case "$sanitize" in
  thread) build=${TRX_BUILD_DIR:-$root/build-tsan} ;;
  *) build=${TRX_BUILD_DIR:-$root/build-asan} ;;
esac
cache=${TRX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trx}
# The fuzzers are left out: their own build already runs under ASan.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTRX_DAWN_DIR="$cache/dawn-0.1.7" -DTRX_SANITIZE="$sanitize" -DTRX_FUZZ=OFF >/dev/null
if [ "$sanitize" = thread ]; then
  # The threads live in the runtime (guest threads, their sync objects, the
  # clocks and heaps they share) and in the 1.1.3 engine (its heap, stubs and
  # hooks): their tests, each in one process so that tests race each other
  # too. Death tests fork and are left to the other builds.
  cmake --build "$build" --target runtime_tests --target engine113_tests -- --quiet
  # shellcheck source=/dev/null
  . "$build/sanitizer_env.sh"
  cd "$build/tests"
  TRX_NO_DIALOGS=1 ./runtime_tests --gtest_filter='-*DeathTest*' "$@"
  exec ./engine113_tests --gtest_filter='-*DeathTest*' "$@"
fi
cmake --build "$build" -- --quiet
cd "$build"
exec ctest --output-on-failure -j "$(nproc)" "$@"

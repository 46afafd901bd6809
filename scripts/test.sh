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
# TRX_BUILD_DIR overrides the build folder; TRX_JOBS limits the parallel
# compiles and tests (default: the number of processors); TRX_TSAN_TIMEOUT
# bounds each ThreadSanitizer test program (seconds, default 1800).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TRX_JOBS:-$(nproc)}
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=${2:?"--sanitize needs a list, e.g. address,undefined or thread"}
  shift 2
fi
"$root/scripts/setup.sh"

if [ -z "$sanitize" ]; then
  "$root/scripts/build.sh"
  cd "${TRX_BUILD_DIR:-$root/build}"
  exec ctest --output-on-failure -j "$jobs" "$@"
fi

"$root/scripts/build.sh" --sanitize "$sanitize"
case "$sanitize" in
  thread) build=${TRX_BUILD_DIR:-$root/build-tsan} ;;
  *) build=${TRX_BUILD_DIR:-$root/build-asan} ;;
esac
if [ "$sanitize" = thread ]; then
  # The threads live in the runtime (guest threads, their sync objects, the
  # clocks and heaps they share) and in the 1.1.3 engine (its heap, stubs and
  # hooks): their tests, each in one process so that tests race each other
  # too, each bounded in time as CTest bounds the others. Death tests fork
  # and are left to the other builds.
  limit=${TRX_TSAN_TIMEOUT:-1800}
  bounded() {
    local status=0
    timeout --foreground -k 10 "$limit" "$@" || status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then echo "test: $1 did not end within $limit s" >&2; fi
    return "$status"
  }
  # shellcheck source=/dev/null
  . "$build/sanitizer_env.sh"
  cd "$build/tests"
  TRX_NO_DIALOGS=1 bounded ./runtime_tests --gtest_filter='-*DeathTest*' "$@"
  bounded ./engine113_tests --gtest_filter='-*DeathTest*' "$@"
  exit 0
fi
cd "$build"
exec ctest --output-on-failure -j "$jobs" "$@"

#!/usr/bin/env bash
# Configures and builds, saying what it builds and how far it has got.
#   build.sh                  the test build: everything, test switches on,
#                             into build/ (or $TRX_BUILD_DIR)
#   build.sh --player         the player's build: the program alone, test
#                             switches off (TRX_TEST_HOOKS=OFF), into
#                             build-player/ (or $TRX_PLAYER_BUILD_DIR)
#   build.sh --release        the test build as a Release build (-O3), without
#                             the fuzzers, into build-release/ (or $TRX_BUILD_DIR)
#   build.sh --sanitize LIST  the test build under the sanitizers of LIST,
#                             without the fuzzers (their own build runs under
#                             ASan): address,undefined into build-asan/,
#                             thread (the runtime's and the 1.1.3 engine's
#                             tests alone) into build-tsan/ (or $TRX_BUILD_DIR)
# Warnings are errors (TRX_WERROR=ON). TRX_JOBS limits the parallel compiles
# (default: the number of processors). On a terminal the progress is one
# updating line, elsewhere (CI, logs) a line at each tenth of the build;
# the compiler's messages show in full. Nothing is printed when nothing is
# to be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${TRX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trx}
jobs=${TRX_JOBS:-$(nproc)}
type=RelWithDebInfo
targets=()
case "${1:-}" in
  --player)
    build=${TRX_PLAYER_BUILD_DIR:-$root/build-player}
    options=(-DTRX_TEST_HOOKS=OFF -DTRX_FUZZ=OFF)
    targets=(--target trx --target trx113) ;;
  --release)
    build=${TRX_BUILD_DIR:-$root/build-release}
    type=Release
    options=(-DTRX_TEST_HOOKS=ON -DTRX_FUZZ=OFF) ;;
  --sanitize)
    sanitize=${2:?"--sanitize needs a list, e.g. address,undefined or thread"}
    options=(-DTRX_TEST_HOOKS=ON -DTRX_FUZZ=OFF -DTRX_SANITIZE="$sanitize")
    if [ "$sanitize" = thread ]; then
      build=${TRX_BUILD_DIR:-$root/build-tsan}
      targets=(--target runtime_tests --target engine113_tests)
    else
      build=${TRX_BUILD_DIR:-$root/build-asan}
    fi ;;
  "")
    build=${TRX_BUILD_DIR:-$root/build}
    options=(-DTRX_TEST_HOOKS=ON) ;;
  *)
    echo "usage: build.sh [--player | --release | --sanitize LIST]" >&2
    exit 2 ;;
esac
name=${build#"$root"/}

if [ ! -f "$build/build.ninja" ]; then
  echo "build: configuring $name"
  if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type -DTRX_WERROR=ON \
       -DTRX_DAWN_DIR="$cache/dawn-0.1.7" "${options[@]}" >/dev/null; then
    echo "build: configuring $name failed (CMake's messages above)" >&2
    exit 1
  fi
fi

# Reads ninja's output: its status lines (marked through NINJA_STATUS: done,
# total, what) become the progress; everything else passes, but for "no work
# to do" and the status lines of a re-configure after files were added or
# moved. Steps that run on every build (the check of the globbed folders,
# the fuzzers' build of their own, quiet when it has nothing to do) are no
# reason to say that it builds.
export NINJA_STATUS='@trx-status %f %t '
progress() {
  local tty=$1 line said=0 shown=0 drawn=0 finished total=0 last=0 what width=80 pct
  [ "$tty" = 0 ] || width=$(tput cols 2>/dev/null || echo 80)
  [ "$width" -ge 20 ] 2>/dev/null || width=80
  while IFS= read -r line; do
    if [[ $line =~ ^@trx-status\ ([0-9]+)\ ([0-9]+)\ (.*)$ ]]; then
      finished=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]} what=${BASH_REMATCH[3]}
      case $what in "Re-checking globbed directories"* | "Re-running CMake"*) continue ;; esac
      [ "$total" -gt 0 ] || continue
      if [ "$said" = 0 ]; then
        case $what in "Performing "*" step for '"* | "No "*" step for '"* | "Completed '"*) continue ;; esac
        echo "build: building into $name ..."
        said=1
      fi
      # ninja starts again with another total after a re-configure.
      [ "$total" = "$last" ] || shown=0 last=$total
      pct=$((finished * 100 / total))
      if [ "$tty" = 1 ]; then
        line="build: $pct% ($finished/$total) ${what##*/}"
        printf '\r\033[K%s' "${line:0:width-1}"
        drawn=1
      elif [ $((pct / 10)) -gt "$shown" ]; then
        shown=$((pct / 10))
        echo "build: $pct% ($finished/$total)"
      fi
      continue
    fi
    case $line in "ninja: no work to do." | "-- "*) continue ;; esac
    if [ "$drawn" = 1 ]; then
      printf '\r\033[K'
      drawn=0
    fi
    printf '%s\n' "$line"
  done
  [ "$drawn" = 0 ] || echo
}

# The fuzzers' build of their own runs its own ninja: the same limit.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
tty=0
[ ! -t 1 ] || tty=1
if ! cmake --build "$build" -j "$jobs" "${targets[@]}" 2>&1 | progress "$tty"; then
  echo "build: the build failed (the compiler's messages above)" >&2
  exit 1
fi

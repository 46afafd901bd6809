#!/usr/bin/env bash
# Runs scripts/build.sh with a stand-in cmake first on the PATH, which
# configures an empty folder and builds by printing a case's lines as ninja
# does (status lines in the form NINJA_STATUS asks for), and checks what the
# script prints, what it calls and its exit code.
set -euo pipefail
build_sh=$(cd "$(dirname "$0")" && pwd)/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case]: $*"
  echo "--- output"; cat -A "$dir/out"
  echo "--- calls"; cat "$dir/calls"
  failures=$((failures + 1))
}
has() { grep -qF -- "$2" "$dir/$1"; }
count() { grep -cE -- "$1" "$dir/out" || true; }

# A fresh folder with the stand-in cmake. The case's build prints $dir/ninja,
# where "@ N T WHAT" is ninja's status line for step N of T, and exits with
# FAKE_BUILD_EXIT.
prepare() {
  dir="$work/$case"
  mkdir -p "$dir/bin" "$dir/home"
  : >"$dir/calls"
  : >"$dir/ninja"
  cat >"$dir/bin/cmake" <<'EOF'
#!/bin/bash
echo "cmake $*" >>"$CALLS"
if [ "$1" = --build ]; then
  while IFS= read -r line; do
    if [[ $line =~ ^@\ ([0-9]+)\ ([0-9]+)\ (.*)$ ]]; then
      status=${NINJA_STATUS//%f/${BASH_REMATCH[1]}}
      echo "${status//%t/${BASH_REMATCH[2]}}${BASH_REMATCH[3]}"
    else
      echo "$line"
    fi
  done <"$NINJA_LINES"
  exit "${FAKE_BUILD_EXIT:-0}"
fi
echo "-- Configuring done"
if [ -n "${FAKE_CONFIGURE_FAILS-}" ]; then
  echo "CMake Error at CMakeLists.txt:1 (project): no compiler" >&2
  exit 1
fi
while [ $# -gt 0 ]; do
  if [ "$1" = -B ]; then mkdir -p "$2" && : >"$2/build.ninja"; fi
  shift
done
EOF
  chmod +x "$dir/bin/cmake"
}
configured() { mkdir -p "$dir/build" && : >"$dir/build/build.ninja"; }
# Steps 1..N of N, each compiling a file.
steps() { for ((i = 1; i <= $1; i++)); do echo "@ $i $1 Building CXX object f$i.cpp.o"; done >>"$dir/ninja"; }

# Runs build.sh with the given arguments; its exit code goes to $rc, its
# output to $dir/out. With TTY=1 it runs on a terminal of its own (script).
run() {
  rc=0
  local command=(env PATH="$dir/bin:$PATH" HOME="$dir/home" TRX_CACHE_DIR="$dir/cache" CALLS="$dir/calls"
                 NINJA_LINES="$dir/ninja" TRX_BUILD_DIR="$dir/build" TRX_PLAYER_BUILD_DIR="$dir/build-player"
                 TRX_JOBS=3 FAKE_BUILD_EXIT="${FAKE_BUILD_EXIT-0}" FAKE_CONFIGURE_FAILS="${FAKE_CONFIGURE_FAILS-}"
                 bash "$build_sh" "$@")
  if [ "${TTY-0}" = 1 ]; then
    script -qec "$(printf '%q ' "${command[@]}")" /dev/null >"$dir/out" 2>&1 </dev/null || rc=$?
  else
    "${command[@]}" >"$dir/out" 2>&1 || rc=$?
  fi
}

case="nothing to build"
prepare && configured
printf '%s\n' "@ 0 2 Re-checking globbed directories..." "@ 1 3 Performing build step for 'trx_fuzzers'" \
  "@ 2 3 No install step for 'trx_fuzzers'" "@ 3 3 Completed 'trx_fuzzers'" >"$dir/ninja"
run
[ "$rc" = 0 ] || fail "exit code $rc"
[ ! -s "$dir/out" ] || fail "printed something"
has calls "cmake --build $dir/build -j 3" || fail "TRX_JOBS is not the build's -j"
! has calls "cmake -S" || fail "configured a configured folder"
echo "ninja: no work to do." >"$dir/ninja"
run
[ ! -s "$dir/out" ] || fail "printed ninja's no work to do"

case="a build without a terminal"
prepare && configured
steps 40
run
[ "$rc" = 0 ] || fail "exit code $rc"
has out "build: building into $dir/build ..." || fail "does not say that it builds"
[ "$(count '^build: [0-9]+% \([0-9]+/40\)$')" = 10 ] || fail "not one line at each tenth"
has out "build: 100% (40/40)" || fail "no line at the end"
! has out "f1.cpp" || fail "a line per file"

case="a re-configure in the build"
prepare && configured
printf '%s\n' "@ 0 2 Re-checking globbed directories..." "@ 1 2 Re-running CMake..." "-- Configuring done" \
  "-- Build files have been written to: $dir/build" >"$dir/ninja"
steps 20
run
[ "$rc" = 0 ] || fail "exit code $rc"
! has out "--" || fail "CMake's status lines are shown"
! has out "(1/2)" || fail "the re-configure's steps count as progress"
[ "$(count '^build: [0-9]+% \([0-9]+/20\)$')" = 10 ] || fail "not one line at each tenth of the build"

case="warnings show in full"
prepare && configured
steps 4
warning=("../runtime/x.cpp: In function 'int f()':"
         "../runtime/x.cpp:3:7: warning: unused variable 'y' [-Wunused-variable]"
         "    3 |   int y;" "      |       ^")
printf '%s\n' "@ 1 1 Building CXX object x.cpp.o" "${warning[@]}" >>"$dir/ninja"
run
[ "$rc" = 0 ] || fail "exit code $rc"
printf '%s\n' "${warning[@]}" >"$dir/want"
grep -vF "build: " "$dir/out" | cmp -s - "$dir/want" || fail "the warning is not shown whole and alone"

case="a failing build"
prepare && configured
steps 3
printf '%s\n' "FAILED: x.cpp.o" "../runtime/x.cpp:3:7: error: 'y' was not declared in this scope" \
  "ninja: build stopped: subcommand failed." >>"$dir/ninja"
FAKE_BUILD_EXIT=1 run
[ "$rc" != 0 ] || fail "succeeded"
has out "../runtime/x.cpp:3:7: error: 'y' was not declared in this scope" || fail "the compiler's error is not shown"
has out "ninja: build stopped: subcommand failed." || fail "ninja's line is not shown"
has out "build: the build failed (the compiler's messages above)" || fail "no message of its own"

for form in "" --player --release "--sanitize thread"; do
  case="first configure ${form:-(test build)}"
  prepare
  # shellcheck disable=SC2086
  run $form
  [ "$rc" = 0 ] || fail "$form: exit code $rc"
  case $form in
    "") folder=build type=RelWithDebInfo ;;
    --player) folder=build-player type=RelWithDebInfo ;;
    --release) folder=build type=Release ;;
    *) folder=build type=RelWithDebInfo ;;
  esac
  has out "build: configuring $dir/$folder" || fail "$form: does not say that it configures"
  has calls "-B $dir/$folder -G Ninja -DCMAKE_BUILD_TYPE=$type -DTRX_WERROR=ON" ||
    fail "$form: not configured as a $type build with warnings as errors into $folder"
done
has calls "-DTRX_SANITIZE=thread" || fail "--sanitize thread: not a sanitizer build"
has calls "--target runtime_tests --target engine113_tests" || fail "--sanitize thread: not the two test programs"

case="configure fails"
prepare
FAKE_CONFIGURE_FAILS=1 run
[ "$rc" != 0 ] || fail "succeeded"
has out "CMake Error at CMakeLists.txt:1 (project): no compiler" || fail "CMake's error is not shown"
has out "build: configuring $dir/build failed (CMake's messages above)" || fail "no message of its own"
! has calls "cmake --build" || fail "built after a failed configure"

case="usage"
prepare && configured
run --bogus
[ "$rc" = 2 ] || fail "exit code $rc"
has out "usage: build.sh" || fail "no usage"

if command -v script >/dev/null 2>&1; then
  case="a build on a terminal"
  prepare && configured
  steps 40
  printf '%s\n' "@ 1 1 Building CXX object x.cpp.o" "../runtime/x.cpp:3:7: warning: unused variable 'y'" >>"$dir/ninja"
  steps 2
  TTY=1 run
  [ "$rc" = 0 ] || fail "exit code $rc"
  # Each step redraws the one progress line; a warning first clears it and
  # takes a line of its own.
  [ "$(grep -o $'\r\e\\[Kbuild: ' "$dir/out" | wc -l)" = 43 ] || fail "not one redrawn line per step"
  grep -qF $'\r\e[K../runtime/x.cpp:3:7: warning: unused variable \'y\'' "$dir/out" ||
    fail "the warning does not start on a cleared line"
  [ "$(grep -c . "$dir/out")" = 3 ] || fail "more than the announcement, the warning and the last progress line"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "build.sh: all cases passed"

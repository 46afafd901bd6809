#!/usr/bin/env bash
# Runs scripts/setup.sh on a PATH of its own, where dpkg-query, apt-get, sudo,
# id and npm are stand-ins that behave as the real ones do for it (quiet
# options honoured, sudo dropping the caller's environment), and checks what
# it prints and what it calls.
set -euo pipefail
setup=$(cd "$(dirname "$0")" && pwd)/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# The interpreter itself, not a launcher that needs its own PATH.
python=$(python3 -c 'import sys; print(sys.executable)')

fail() {
  echo "FAIL [$case]: $*"
  echo "--- output"; cat "$dir/out"
  echo "--- calls"; cat "$dir/calls"
  failures=$((failures + 1))
}
has() { grep -qF -- "$2" "$dir/$1"; }
line_of() { grep -nF -- "$1" "$dir/out" | head -1 | cut -d: -f1 || true; }

# A stand-in tool, its script read from standard input. Only these are made
# executable: the other tools are links to the system's own.
stand_in() {
  cat >"$dir/bin/$1"
  chmod +x "$dir/bin/$1"
}

# A fresh folder with the stand-ins; $1 = "npm" to have npm on the PATH.
prepare() {
  dir="$work/$case"
  mkdir -p "$dir/bin" "$dir/cache" "$dir/home"
  : >"$dir/calls"
  for tool in bash env grep sed dirname cat ls mkdir rm cp mv tar gzip mktemp; do
    ln -s "$(command -v "$tool")" "$dir/bin/$tool"
  done
  ln -s "$python" "$dir/bin/python3"
  stand_in dpkg-query <<'EOF'
#!/bin/bash
package=${!#}
for m in $FAKE_MISSING; do
  if [ "$m" = "$package" ]; then echo "dpkg-query: no packages found matching $package" >&2; exit 1; fi
done
printf 'install ok installed'
EOF
  stand_in id <<'EOF'
#!/bin/bash
[ "$1" = -u ] && echo "$FAKE_UID"
EOF
  stand_in sudo <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$CALLS"
echo "[sudo] password for tester:" >&2
exec env -i PATH="$PATH" CALLS="$CALLS" "$@"
EOF
  stand_in apt-get <<'EOF'
#!/bin/bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-})" >>"$CALLS"
for a in "$@"; do case $a in -q*|--quiet*) exit 0 ;; esac; done
echo "Get:1 http://deb.debian.org/debian bookworm/main $1 [1 kB]"
EOF
  if [ "${1-}" = npm ]; then
    stand_in npm <<'EOF'
#!/bin/bash
echo "npm $*" >>"$CALLS"
quiet=0 previous=
for a in "$@"; do
  case "$previous $a" in *" --silent"|*" -s"|*" --loglevel=silent"|"--loglevel silent") quiet=1 ;; esac
  previous=$a
done
case $FAKE_NPM in
  fail)
    [ $quiet = 1 ] || echo "npm error code UNABLE_TO_GET_ISSUER_CERT_LOCALLY" >&2
    exit 1 ;;
  other)  # a package that is not the one the hash names
    mkdir package && echo other >package/libwebgpu_wrapper.so
    tar -czf bun-webgpu-linux-x64-0.1.7.tgz package && rm -r package
    echo bun-webgpu-linux-x64-0.1.7.tgz ;;
esac
EOF
  fi
}

dawn_cached() {
  mkdir -p "$dir/cache/dawn-0.1.7"
  : >"$dir/cache/dawn-0.1.7/libwebgpu_wrapper.so"
}

# Runs the set-up; its exit code goes to $rc, its output to $dir/out.
run() {
  rc=0
  env -i PATH="$dir/bin" HOME="$dir/home" TRX_CACHE_DIR="$dir/cache" CALLS="$dir/calls" \
    FAKE_MISSING="${FAKE_MISSING-}" FAKE_UID="${FAKE_UID-1000}" FAKE_NPM="${FAKE_NPM-}" \
    bash "$setup" >"$dir/out" 2>&1 || rc=$?
}

case="everything there"
prepare npm && dawn_cached
FAKE_MISSING="" run
[ "$rc" = 0 ] || fail "exit code $rc"
[ ! -s "$dir/out" ] || fail "printed something"
[ ! -s "$dir/calls" ] || fail "called apt-get, sudo or npm"

case="packages and npm missing"
prepare && dawn_cached
FAKE_MISSING="cmake clang" run
[ "$rc" = 0 ] || fail "exit code $rc"
has out "setup: installing the Debian packages cmake clang npm" || fail "no package list"
said=$(line_of "setup: installing the Debian packages")
asked=$(line_of "[sudo] password")
[ -n "$said" ] && [ -n "$asked" ] && [ "$said" -lt "$asked" ] || fail "the package list does not come before sudo asks"
has out "Get:1 http://deb.debian.org/debian bookworm/main install" || fail "apt-get's progress is not shown"
has calls "sudo apt-get update" || fail "no apt-get update through sudo"
has calls "apt-get install -y cmake clang npm (DEBIAN_FRONTEND=noninteractive)" ||
  fail "apt-get install did not run non-interactively with the missing packages"

case="packages missing, run as root"
prepare npm && dawn_cached
FAKE_MISSING="cmake" FAKE_UID=0 run
[ "$rc" = 0 ] || fail "exit code $rc"
has calls "apt-get install -y cmake (DEBIAN_FRONTEND=noninteractive)" || fail "no apt-get install"
! has calls "sudo" || fail "sudo used by root"
! has out "sudo" || fail "root is told about sudo"

case="Dawn download fails"
prepare npm
FAKE_NPM=fail run
[ "$rc" != 0 ] || fail "succeeded"
has out "npm error code UNABLE_TO_GET_ISSUER_CERT_LOCALLY" || fail "npm's own error is not shown"
has out "setup: cannot fetch bun-webgpu-linux-x64@0.1.7" || fail "no message of its own"
[ ! -e "$dir/cache/dawn-0.1.7" ] || fail "left a Dawn folder"

case="Dawn package does not match its hash"
prepare npm
FAKE_NPM=other run
[ "$rc" != 0 ] || fail "succeeded"
has out "setup: Dawn package does not match its registry hash" || fail "no hash message"
[ ! -e "$dir/cache/dawn-0.1.7" ] || fail "kept the package"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "setup.sh: all cases passed"

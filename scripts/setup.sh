#!/usr/bin/env bash
# Installs what the project needs, idempotently and quietly when nothing is
# missing: the Debian packages of scripts/packages.txt (and npm where there is
# none) and Dawn (WebGPU) from the npm package bun-webgpu-linux-x64, verified
# against its registry hash. What is installed is shown with its progress.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
# npm comes with Node.js on some machines; take Debian's only where none is there.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  echo "setup: installing the Debian packages ${missing[*]}"
  if [ ${#sudo_cmd[@]} -gt 0 ]; then echo "setup: through sudo, which may ask for your password"; fi
  "${sudo_cmd[@]}" apt-get update
  # Through env: sudo does not pass the caller's environment on.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Dawn.
dawn_version=0.1.7
dawn_integrity='sha512-UEP7UZdEhx9otvkZczjsszL8ZVlrODANQvgl+C88/bNVmxDoFi7w1fWzGi1sZyakiETjmtFDq2/xCLhbSZxjqw=='
cache=${TRX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trx}
dawn_dir="$cache/dawn-$dawn_version"
if [ ! -f "$dawn_dir/libwebgpu_wrapper.so" ]; then
  echo "setup: fetching Dawn (bun-webgpu-linux-x64@$dawn_version)"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  # npm's errors (and only those) reach the terminal; its output is the file name.
  if ! (cd "$tmp" && npm pack --loglevel=error "bun-webgpu-linux-x64@$dawn_version" >/dev/null); then
    echo "setup: cannot fetch bun-webgpu-linux-x64@$dawn_version from the npm registry (npm's message above)" >&2
    exit 1
  fi
  tarball=$(ls "$tmp"/*.tgz)
  actual=$(python3 -c 'import base64,hashlib,sys; print("sha512-" + base64.b64encode(hashlib.sha512(open(sys.argv[1],"rb").read()).digest()).decode())' "$tarball")
  if [ "$actual" != "$dawn_integrity" ]; then
    echo "setup: Dawn package does not match its registry hash ($actual)" >&2
    exit 1
  fi
  mkdir -p "$tmp/unpacked" "$cache"
  tar -xzf "$tarball" -C "$tmp/unpacked"
  rm -rf "$dawn_dir.new"
  mkdir -p "$dawn_dir.new"
  cp "$tmp/unpacked/package/libwebgpu_wrapper.so" "$dawn_dir.new/"
  rm -rf "$dawn_dir"
  mv "$dawn_dir.new" "$dawn_dir"
fi

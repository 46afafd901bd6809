#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a fresh copy of its seeds.
#   run_fuzzer.sh <fuzzer> <work folder> <seconds> [seed file or folder...]
# Exit status 0 when the run ended without a finding, 1 otherwise; crash
# inputs are kept in <work folder>/artifacts.
set -uo pipefail
fuzzer=$1 work=$2 seconds=$3
shift 3
if [ ! -x "$fuzzer" ]; then
  echo "fuzz: $fuzzer was not built" >&2
  exit 1
fi
rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/artifacts"
for seed in "$@"; do
  if [ -d "$seed" ]; then
    cp -r "$seed"/. "$work/corpus/"
  elif [ -f "$seed" ]; then
    cp "$seed" "$work/corpus/"
  else
    echo "fuzz: seed $seed is missing; running without it" >&2
  fi
done
# libFuzzer's own default exit code for a finding (77) is CTest's skip code
# here, so both kinds of finding are mapped to 1. An input counts as hung
# after 60 s: some seeds run whole field steps of many events, which take
# tens of seconds on a loaded machine under the sanitizers.
"$fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
  -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
status=$?
if [ "$status" != 0 ]; then
  cat "$work/log"
  echo "fuzz: $(basename "$fuzzer") found a fault (exit $status); inputs in $work/artifacts" >&2
  exit 1
fi
tail -n 12 "$work/log"

#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/), replays each committed seed corpus, then fuzzes
# each target for the given number of seconds (default 20).
#   scripts/fuzz.sh [seconds] [target...]
# Targets: firmware_file dfuse_container memory_layout dfuse_target download_plan (default all).
# Inputs that find new paths collect in build-fuzz/corpus/<target>/; a crash, leak or
# hang stops the run and leaves its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(firmware_file dfuse_container memory_layout dfuse_target download_plan)

scripts/build.sh fuzz
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  binary=build-fuzz/tests/firmware/fuzz/fuzz_$target
  seeds=tests/firmware/fuzz/corpus/$target
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  options=(-close_fd_mask=3 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="build-fuzz/findings/$target-")
  [ -f "tests/firmware/fuzz/$target.dict" ] && options+=(-dict="tests/firmware/fuzz/$target.dict")

  log=build-fuzz/$target.log
  if ! "$binary" "${options[@]}" "$seeds"/* >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  echo "=== fuzz $target: $(grep -c '^Executed ' "$log") seeds replayed; fuzzing for ${seconds} s"
  if ! "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep -E '^(Done|stat::new_units_added)' "$log"
done

#!/usr/bin/env bash
# The main job: set up, build, and run vornix with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Build quietly; show the build's output only when it fails.
if ! build_log=$(scripts/build.sh release 2>&1); then
  printf '%s\n' "$build_log" >&2
  exit 1
fi
exec build/cli/vornix "$@"

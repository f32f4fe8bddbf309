#!/usr/bin/env bash
# The main job: set up, build, and run vornix with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release >&2
exec build/cli/vornix "$@"

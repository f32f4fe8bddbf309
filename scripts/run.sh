#!/usr/bin/env bash
# The main job: set up, build, and open TessaroUpdate's window.
#   scripts/run.sh                the window, for the instrument on the USB bus
#   scripts/run.sh --emulated     the window with an emulated TessaroStation PRO attached
#                                 (realistic timing), for a whole update without one
#   scripts/run.sh ARGUMENT...    vornix, the engine's command line, with these arguments
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Build quietly; show the build's output only when it fails.
if ! build_log=$(scripts/build.sh release 2>&1); then
  printf '%s\n' "$build_log" >&2
  exit 1
fi
case "${1-}" in
  "")         exec build/app/TessaroUpdate ;;
  --emulated) exec build/emulator/dfu-emulator --timing realistic -- build/app/TessaroUpdate ;;
  *)          exec build/cli/vornix "$@" ;;
esac

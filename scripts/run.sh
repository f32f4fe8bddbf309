#!/usr/bin/env bash
# The main job: set up, build, and open TessaroUpdate's window.
#   scripts/run.sh                the window, for the instrument on the USB bus
#   scripts/run.sh --emulated     the window with an emulated TessaroStation PRO attached
#                                 (realistic timing), for a whole update without one
#   scripts/run.sh ARGUMENT...    vornix, the engine's command line, with these arguments
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step is named on standard error as it starts; standard output stays vornix's own.
echo "Checking the Debian packages the build needs" >&2
scripts/setup.sh
scripts/build.sh --quiet release
case "${1-}" in
  "")         exec build/app/TessaroUpdate ;;
  --emulated) exec build/emulator/dfu-emulator --timing realistic -- build/app/TessaroUpdate ;;
  *)          exec build/cli/vornix "$@" ;;
esac

#!/usr/bin/env bash
# Takes a picture of every state of the window (not detected, cannot be opened, file
# chosen, updating, close refused, complete, failed with details open) under Xvfb against
# the emulated instrument, into docs/screenshots/ (pictures of earlier states removed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target window_screenshots
rm -rf docs/screenshots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x640x24" \
  build/tests/app/window_screenshots docs/screenshots

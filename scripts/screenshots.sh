#!/usr/bin/env bash
# Takes a picture of every state of the window (not detected, running its firmware, two
# instruments, cannot be opened, file chosen, the erase question, updating, close refused,
# complete, already up to date, the backups to restore, failed, failed with details open;
# the bench's tally, the bench stopped at a failure, its service record) under Xvfb against
# the emulated instrument, into docs/screenshots/ (pictures of earlier states removed).
#   scripts/screenshots.sh                 in English, and in German into docs/screenshots/de
#   scripts/screenshots.sh de fr ja ...    in each of these interface languages; only the
#                                          failed state, the one with the most text, is
#                                          kept, as docs/screenshots/languages/<language>.png
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target window_screenshots bench_screenshots

# LANG as well as LANGUAGE, as in a desktop session: the fonts follow LANG, and Chinese
# takes the Chinese forms of the characters it shares with Japanese only with it.
take() {
  LANGUAGE=$1 LANG=$1.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x640x24" \
    build/tests/app/${3:-window_screenshots} "$2"
}

if (($# == 0)); then
  rm -f docs/screenshots/*.png docs/screenshots/de/*.png
  mkdir -p docs/screenshots/de
  for program in window_screenshots bench_screenshots; do
    take en_US docs/screenshots $program
    take de_DE docs/screenshots/de $program
  done
  exit
fi

mkdir -p docs/screenshots/languages
states=$(mktemp -d)
trap 'rm -rf "$states"' EXIT
# On a loaded machine the file dialog now and then opens too late for the run; a second
# or third run gets through.
for language in "$@"; do
  for attempt in 1 2 3; do
    rm -f "$states"/*.png
    take "$language" "$states" && break
    echo "screenshots in $language: run $attempt did not get through" >&2
  done
  cp "$states/failed.png" "docs/screenshots/languages/$language.png"
done

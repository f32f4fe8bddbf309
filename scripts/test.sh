#!/usr/bin/env bash
# Every test: set up; replay the fuzz seeds and fuzz each parser target for 20 s; then
# build and run the whole suite twice, once as released and once under
# AddressSanitizer and UndefinedBehaviorSanitizer. The release build is also packaged:
# the Debian package is checked, installed, run and purged again. vornix for Windows is
# cross-built, tested under Wine and zipped before them (scripts/windows.sh). The
# suite's summary comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Each stage's heading carries the time of day, so that a log tells what each one took.
stage() { echo "=== $* ($(date +%H:%M:%S))"; }

# The parsers of outside input: replay the committed seeds and fuzz each one briefly.
stage fuzz targets
scripts/fuzz.sh 20

stage Windows
scripts/windows.sh

jobs=$(nproc)
for variant in release sanitize; do
  stage "$variant build"
  scripts/build.sh "$variant"
  dir=build; [ "$variant" = sanitize ] && dir=build-sanitize
  stage "$variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  if [ "$variant" = release ]; then
    stage main job
    tests/main_job_check.sh
    stage Debian package
    deb=$(scripts/package.sh | tail -n 1)
    packaging/check-package.sh "$deb"
    packaging/install-check.sh "$deb"
  fi
done

#!/usr/bin/env bash
# Every test: set up, then build and run the whole suite twice, once as released and
# once under AddressSanitizer and UndefinedBehaviorSanitizer; then replay the fuzz
# seeds and fuzz each target for 20 s.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
for variant in release sanitize; do
  echo "=== $variant build"
  scripts/build.sh "$variant"
  dir=build; [ "$variant" = sanitize ] && dir=build-sanitize
  echo "=== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# The parsers of outside input: replay the committed seeds and fuzz each one briefly.
echo "=== fuzz targets"
scripts/fuzz.sh 20

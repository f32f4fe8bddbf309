#!/usr/bin/env bash
# Builds the release (build/) and makes the Debian package from it with CPack; the
# package's path is its only line on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release >&2
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
ls build/package/*.deb

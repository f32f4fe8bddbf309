#!/usr/bin/env bash
# Configures and builds one variant: "release" (build/) or "sanitize" (build-sanitize/,
# with AddressSanitizer and UndefinedBehaviorSanitizer) or "fuzz" (build-fuzz/, the
# libFuzzer targets built by clang with both sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

variant=${1:-release}
case "$variant" in
  release)  dir=build;          flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build-sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DVORNIX_SANITIZE=ON) ;;
  fuzz)     dir=build-fuzz;     flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                                       -DCMAKE_CXX_COMPILER=clang++ -DVORNIX_FUZZ=ON -DBUILD_TESTING=OFF) ;;
  *) echo "usage: scripts/build.sh [release|sanitize|fuzz]" >&2; exit 64 ;;
esac

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"

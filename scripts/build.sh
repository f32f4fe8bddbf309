#!/usr/bin/env bash
# Configures and builds one variant: "release" (build/) or "sanitize" (build-sanitize/,
# with AddressSanitizer and UndefinedBehaviorSanitizer) or "fuzz" (build-fuzz/, the
# libFuzzer targets built by clang with both sanitizers).
#   scripts/build.sh [--quiet] [VARIANT]
# --quiet names each step on standard error as it starts and shows the tools' own output
# only when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

quiet=false
if [ "${1-}" = --quiet ]; then
  quiet=true
  shift
fi
variant=${1:-release}
case "$variant" in
  release)  dir=build;          flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build-sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DVORNIX_SANITIZE=ON) ;;
  fuzz)     dir=build-fuzz;     flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                                       -DCMAKE_CXX_COMPILER=clang++ -DVORNIX_FUZZ=ON -DBUILD_TESTING=OFF) ;;
  *) echo "usage: scripts/build.sh [--quiet] [release|sanitize|fuzz]" >&2; exit 64 ;;
esac

step() {
  local name=$1
  shift
  if ! $quiet; then
    "$@"
    return
  fi
  echo "$name" >&2
  local log
  if ! log=$("$@" 2>&1); then
    printf '%s\n' "$log" >&2
    return 1
  fi
}

first_build=false
[ -f "$dir/build.ninja" ] || first_build=true
step "Configuring $dir/" cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
if $first_build; then
  step "Building $dir/ (the first build takes a minute or two)" cmake --build "$dir"
else
  step "Building $dir/" cmake --build "$dir"
fi

#!/usr/bin/env bash
# The README's main job on an already set-up tree: scripts/run.sh names each step on
# standard error as it starts, and its standard output is vornix's own.
set -euo pipefail
cd "$(dirname "$0")/.."

steps=$(mktemp)
trap 'rm -f "$steps"' EXIT
status=0
output=$(scripts/run.sh --version 2>"$steps") || status=$?
fail() { echo "main job: $*" >&2; cat "$steps" >&2; exit 1; }

[ "$status" -eq 0 ] || fail "scripts/run.sh --version ended with status $status"
[ "$output" = "$(build/cli/vornix --version)" ] || fail "standard output is not vornix's own: $output"
expected="Checking the Debian packages the build needs
Configuring build/
Building build/"
[ "$(grep -v '^Installing: ' "$steps")" = "$expected" ] || fail "the steps were not named in order"
echo "main job: the steps named, vornix's output alone on standard output"

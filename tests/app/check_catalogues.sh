#!/usr/bin/env bash
# Runs lupdate over the window's and the controller's sources into copies of the
# translated catalogues and fails when a text there has no finished translation.
#   check_catalogues.sh LUPDATE SOURCE_DIRECTORY
set -euo pipefail
lupdate=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for catalogue in "$source_dir"/resources/translations/TessaroUpdate_*.ts; do
  # The texts are written in English; its catalogue stays empty.
  [[ $catalogue == *_en.ts ]] || cp "$catalogue" "$work/"
done
"$lupdate" -no-obsolete -locations none "$source_dir/app" "$source_dir/TessaroUpdate" -ts "$work"/*.ts >/dev/null

status=0
for catalogue in "$work"/*.ts; do
  if grep -q 'type="unfinished"' "$catalogue"; then
    echo "$(basename "$catalogue") has no translation for:"
    grep -B1 'type="unfinished"' "$catalogue" | grep -o '<source>.*' || true
    status=1
  fi
done
exit $status

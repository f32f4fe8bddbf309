#!/usr/bin/env bash
# Builds the MSI from the deployment folder: every file of FOLDER, in the same tree,
# installed per machine into Program Files\TessaroUpdate, with a Start-menu shortcut and
# an Add/Remove Programs entry.
#
#   windows-msi.sh FOLDER ICON VERSION OUTPUT.msi
set -euo pipefail
shopt -s nullglob
(($# == 4)) || { echo "usage: $0 FOLDER ICON VERSION OUTPUT.msi" >&2; exit 64; }
folder=$(readlink -f "$1") icon=$2 version=$3 msi=$(readlink -f "$4")
template=$(dirname "$0")/../resources/windows/TessaroUpdate.wxs.in

# Identifiers from the path inside the folder: stable from build to build, so that each
# component's generated GUID is too.
id_of() { echo "$1_$(printf '%s' "$2" | sha1sum | cut -c1-20)"; }
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

# wixl takes sources relative to the .wxs: it is written beside a link to the folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$folder" "$work/files"
cp "$icon" "$work/TessaroUpdate.ico"
files=$work/files.xml refs=$work/refs.xml wxs=$work/TessaroUpdate.wxs

# One component per file, each file its component's key path; subfolders nest.
tree() {
  local relative=$1 indent=$2 entry name path
  for entry in "$work/files${relative:+/$relative}"/*; do
    name=$(basename "$entry")
    path=${relative:+$relative/}$name
    if [ -d "$entry" ]; then
      echo "$indent<Directory Id=\"$(id_of d "$path")\" Name=\"$(xml_escape "$name")\">"
      tree "$path" "  $indent"
      echo "$indent</Directory>"
    else
      local component
      component=$(id_of c "$path")
      echo "$indent<Component Id=\"$component\" Guid=\"*\" Win64=\"yes\">"
      echo "$indent  <File Id=\"$(id_of f "$path")\" Name=\"$(xml_escape "$name")\" Source=\"files/$(xml_escape "$path")\" KeyPath=\"yes\"/>"
      echo "$indent</Component>"
      echo "      <ComponentRef Id=\"$component\"/>" >>"$refs"
    fi
  done
}
tree "" "          " >"$files"

awk -v files="$files" -v refs="$refs" -v version="$version" '
  /^@FILES@$/ { while ((getline line < files) > 0) print line; next }
  /^@FILE_REFS@$/ { while ((getline line < refs) > 0) print line; next }
  { gsub(/@VERSION@/, version); print }
' "$template" >"$wxs"
(cd "$work" && wixl --arch x64 -o "$msi" TessaroUpdate.wxs)

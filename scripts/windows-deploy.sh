#!/usr/bin/env bash
# Lays out the Windows window's folder: TessaroUpdate.exe, vornix.exe and exactly the
# files they load. Windows finds DLLs beside the exe, and Qt its plugins and QML modules
# in platforms/, imageformats/ and qml/ there; no qt.conf is needed.
#
#   windows-deploy.sh QT_PREFIX LIBUSB_BIN QML_SOURCES FOLDER TessaroUpdate.exe vornix.exe
#
# QT_PREFIX is Qt for MinGW-w64 (its bin/, plugins/, qml/), LIBUSB_BIN the folder of
# libusb-1.0.dll, QML_SOURCES the window's .qml files. The QML modules are those
# qmlimportscanner finds in them; every DLL is there because an exe, a plugin or another
# DLL of the folder imports it. An import found neither among these nor among Windows'
# own DLLs stops the deployment. The window's catalogues are compiled into the exe.
set -euo pipefail
(($# == 6)) || { echo "usage: $0 QT_PREFIX LIBUSB_BIN QML_SOURCES FOLDER TessaroUpdate.exe vornix.exe" >&2; exit 64; }
qt=$1 libusb_bin=$2 qml_sources=$3 folder=$4 window_exe=$5 vornix_exe=$6
host=x86_64-w64-mingw32
scanner=$qt/../host/libexec/qmlimportscanner
# Windows' own DLLs, as Wine provides them, and the API sets (api-ms-win-*, names that
# Windows maps to its DLLs): a program's import of one of these is the system's to
# satisfy.
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# The MinGW runtime the Qt DLLs were built with, from the compiler that built them.
runtime_dirs=()
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(dirname "$(readlink -f "$($host-g++-posix -print-file-name=$dll)")")")
done
search_dirs=("$qt/bin" "${runtime_dirs[@]}" "$libusb_bin")

rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/imageformats"
place() { $host-strip --strip-unneeded -o "$2" "$1"; }
place "$window_exe" "$folder/TessaroUpdate.exe"
place "$vornix_exe" "$folder/vornix.exe"
place "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/qwindows.dll"
# The product picture is a JPEG; PNG and the icon need no plugin.
place "$qt/plugins/imageformats/qjpeg.dll" "$folder/imageformats/qjpeg.dll"

# Each QML module the window imports: its qmldir and its plugin (Qt's own .qml files are
# compiled into the plugins). A module without a folder is the window's own, registered
# by the exe.
"$scanner" -rootPath "$qml_sources" -importPath "$qt/qml" |
  jq -r '.[] | select(.type == "module" and .path != null) | [.path, (.plugin // "")] | @tsv' |
  while IFS=$'\t' read -r module_dir plugin; do
    relative=qml/${module_dir#"$qt/qml/"}
    mkdir -p "$folder/$relative"
    cp "$module_dir/qmldir" "$folder/$relative/"
    [ -z "$plugin" ] || place "$module_dir/$plugin.dll" "$folder/$relative/$plugin.dll"
  done

# The DLLs, followed from every program and plugin of the folder until nothing new is
# imported.
imports_of() { $host-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
found_in() {
  local name=$1 dir
  for dir in "${search_dirs[@]}"; do
    if [ -f "$dir/$name" ]; then echo "$dir/$name"; return; fi
  done
}
pending=()
while IFS= read -r -d '' binary; do pending+=("$binary"); done < <(find "$folder" -name '*.exe' -print0 -o -name '*.dll' -print0)
while ((${#pending[@]})); do
  binary=${pending[0]}
  pending=("${pending[@]:1}")
  while IFS= read -r name; do
    [ -f "$folder/$name" ] && continue
    source=$(found_in "$name")
    if [ -n "$source" ]; then
      place "$source" "$folder/$name"
      pending+=("$folder/$name")
    elif [[ ${name,,} != api-ms-win-* ]] && ! find "$system_dlls" -maxdepth 1 -iname "$name" | grep -q .; then
      echo "windows-deploy: $(basename "$binary") imports $name, which is neither in Qt, the MinGW runtime, libusb nor Windows" >&2
      exit 1
    fi
  done < <(imports_of "$binary")
done

#!/usr/bin/env bash
# vornix for Windows x64: cross-built with MinGW-w64, tested under Wine, packed as
# build-windows/vornix-<version>-win64.zip. Everything it makes lives in build-windows/:
#   apt/            a private apt state for libusb's source (the system's is left alone)
#   libusb/         libusb's Debian source, built as a DLL; reused while the source is the same
#   googletest/     GoogleTest from /usr/src/googletest
#   prefix/         the two installed, for the engine's build
#   engine/         the engine, vornix.exe and the portable tests (engine-only configuration)
#   linux-vornix/   the Linux vornix, to compare the two command lines
#   wine/           the Wine prefix the tests run in
# Runs as root or with sudo, without a display and without reading standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
prefix=$out/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
exec </dev/null

step() { echo "=== windows: $*"; }

step "packages"
packages=(
  build-essential cmake ninja-build pkg-config make dpkg-dev libusb-1.0-0-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine64 zip librsvg2-bin imagemagick
)
scripts/setup.sh "${packages[@]}"
mkdir -p "$out" "$prefix"

step "libusb source"
# The machine's own archives, with the deb-src type, in a private apt state: the
# system's sources and lists stay as they are.
apt_dir=$out/apt
rm -rf "$apt_dir/sources.list.d" "$apt_dir/sources.list"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' "$list"
done >"$apt_dir/sources.list"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done
apt_options=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)" -qq
)
# An archive that offers no sources only warns; libusb's must come from one of them.
apt-get "${apt_options[@]}" update || echo "windows: some source indexes could not be fetched" >&2
download=$out/libusb/download
rm -rf "$download"
mkdir -p "$download"
(cd "$download" && apt-get "${apt_options[@]}" source --download-only libusb-1.0 >/dev/null)
dsc=$(ls "$download"/*.dsc)

step "libusb"
libusb_configure=(--host=$host --prefix="$prefix" --disable-static --enable-shared
                  --disable-examples-build --disable-tests-build
                  "LDFLAGS=-static-libgcc -Wl,--dynamicbase,--nxcompat,--high-entropy-va")
libusb_stamp="$(sha256sum <"$dsc") ${libusb_configure[*]}"
if [ -f "$prefix/bin/libusb-1.0.dll" ] && [ "$(cat "$out/libusb/stamp" 2>/dev/null)" = "$libusb_stamp" ]; then
  echo "unchanged source: reusing $prefix/bin/libusb-1.0.dll"
else
  rm -rf "$out/libusb/source" "$out/libusb/build" "$out/libusb/stamp"
  # The release source alone: Debian's packaging files are not needed for Windows. apt
  # has checked the files against the archive's signed index; the .dsc's own signature
  # would need the Debian developers' keys.
  dpkg-source --no-check --skip-debianization -x "$dsc" "$out/libusb/source" >/dev/null
  mkdir -p "$out/libusb/build"
  # libusb's own warnings are not ours: the log is shown only when the build fails.
  if ! (cd "$out/libusb/build" &&
        "$out/libusb/source/configure" -q "${libusb_configure[@]}" &&
        make -j "$(nproc)" &&
        make install) >"$out/libusb/build.log" 2>&1; then
    tail -n 40 "$out/libusb/build.log" >&2
    exit 1
  fi
  echo "$libusb_stamp" >"$out/libusb/stamp"
fi

step "GoogleTest"
googletest_stamp="$(dpkg-query -W -f='${Version}' googletest) $(sha256sum <"$toolchain")"
if [ "$(cat "$out/googletest/stamp" 2>/dev/null)" != "$googletest_stamp" ]; then
  rm -rf "$out/googletest"
  cmake -S /usr/src/googletest -B "$out/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVORNIX_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$out/googletest" >/dev/null
  cmake --install "$out/googletest" >/dev/null
  echo "$googletest_stamp" >"$out/googletest/stamp"
fi

step "engine and vornix.exe"
cmake -S . -B "$out/engine" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVORNIX_WINDOWS_PREFIX="$prefix" \
      -DVORNIX_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLIB_USE_STATIC_LIBS=ON >/dev/null
cmake --build "$out/engine"
vornix_exe=$out/engine/cli/vornix.exe

step "ASLR and DEP"
for binary in "$vornix_exe" "$prefix/bin/libusb-1.0.dll"; do
  headers=$($host-objdump -p "$binary")
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || { echo "windows: $(basename "$binary") lacks $flag" >&2; exit 1; }
  done
done
# Only system DLLs and libusb: the MinGW runtime is linked in.
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$($host-objdump -p "$vornix_exe")" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll libusb-1.0.dll msvcrt.dll " ] || { echo "windows: vornix.exe imports $imports" >&2; exit 1; }

step "the window's resources"
# Checked here since Qt for Windows is not available on this machine.
resources=$out/window-resources
mkdir -p "$resources"
manifest=$root/resources/windows/TessaroUpdate.manifest
# The element in the namespace Windows reads it from.
grep -qF '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' "$manifest" ||
  { echo "windows: TessaroUpdate.manifest does not ask for the UTF-8 code page" >&2; exit 1; }
rsvg-convert -w 128 -h 128 "$root/resources/images/TessaroUpdate-icon.svg" -o "$resources/TessaroUpdate-icon.png"
convert "$resources/TessaroUpdate-icon.png" "$resources/TessaroUpdate.ico"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/engine/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
sed -e "s|@TESSARO_ICON_FILE@|$resources/TessaroUpdate.ico|" -e "s|@PROJECT_SOURCE_DIR@|$root|" \
    -e "s|@PROJECT_VERSION@|$version|" -e "s|@PROJECT_VERSION_MAJOR@|$major|" \
    -e "s|@PROJECT_VERSION_MINOR@|$minor|" -e "s|@PROJECT_VERSION_PATCH@|$patch|" \
    "$root/resources/windows/TessaroUpdate.rc.in" >"$resources/TessaroUpdate.rc"
$host-windres --input "$resources/TessaroUpdate.rc" --output "$resources/TessaroUpdate.res.o" -O coff
# The manifest is in the compiled resources, not only beside them.
$host-objdump -s -j .rsrc "$resources/TessaroUpdate.res.o" | tr -d '\n' | grep -q 'activeCodePa' ||
  { echo "windows: the compiled resources hold no UTF-8 manifest" >&2; exit 1; }

step "Linux vornix"
cmake -S . -B "$out/linux-vornix" -G Ninja -DVORNIX_ENGINE_ONLY=ON -DBUILD_TESTING=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out/linux-vornix" --target vornix

step "tests under Wine"
wine_dir=/usr/lib/wine
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: their installers would ask on a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine passes Linux names on as UTF-8 only under a UTF-8 locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export WINEPATH="Z:$prefix/bin"
# One server for every run, ended however this script ends.
mkdir -p "$WINEPREFIX"
"$wine_dir/wineserver" -p
trap '"$wine_dir/wineserver" -k 2>/dev/null || true' EXIT
# wineboot makes the prefix the first time and starts Wine's background services, with
# their output going nowhere: a service started by a test would hold the test's output
# pipe open, and ctest would wait for it to the timeout.
"$wine_dir/wine64" wineboot >/dev/null 2>&1
ctest --test-dir "$out/engine" --output-on-failure --timeout 600 -j "$(nproc)"
cp "$prefix/bin/libusb-1.0.dll" "$out/engine/cli/"
tests/windows/compare_cli.sh "$out/linux-vornix/cli/vornix" "$vornix_exe"

step "zip"
zip_root=$out/zip/vornix-$version-win64
rm -rf "$out/zip"
mkdir -p "$zip_root"
$host-strip -o "$zip_root/vornix.exe" "$vornix_exe"
$host-strip -o "$zip_root/libusb-1.0.dll" "$prefix/bin/libusb-1.0.dll"
# Windows line ends, for Notepad.
sed 's/$/\r/' "$out/libusb/source/COPYING" >"$zip_root/libusb-COPYING.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/resources/windows/README-windows.txt" >"$zip_root/README-windows.txt"
zip_file=$out/vornix-$version-win64.zip
rm -f "$zip_file"
(cd "$out/zip" && zip -q -X -r "$zip_file" "vornix-$version-win64")
unzip -l "$zip_file"
echo "$zip_file"

#!/usr/bin/env bash
# TessaroUpdate for Windows x64: vornix.exe and the window, cross-built with MinGW-w64
# (the window against Qt 6.8.2 for MinGW-w64 from ../shared/toolchains), tested under
# Wine, packed as build-windows/TessaroUpdate-<version>-win64.zip and .msi; the MSI is
# installed, run and removed again under Wine. Everything it makes lives in build-windows/:
#   apt/            a private apt state for libusb's source (the system's is left alone)
#   libusb/         libusb's Debian source, built as a DLL; reused while the source is the same
#   googletest/     GoogleTest from /usr/src/googletest
#   prefix/         the two installed, for the engine's build
#   engine/         the engine, vornix.exe and the portable tests (engine-only configuration)
#   window/         TessaroUpdate.exe, built against Qt for Windows
#   deployment/     the two programs with everything they load: the zip's and the MSI's files
#   window-test/    the installed window's test: its Wine prefix, logs and screenshots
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
qt_root=/opt/tessaro-qt
qt=$qt_root/6.8.2/mingw-w64
qt_archives=$root/../shared/toolchains
exec </dev/null

# Each stage's heading carries the time of day, so that a log tells what each one took.
step() { echo "=== windows: $* ($(date +%H:%M:%S))"; }

step "packages"
packages=(
  build-essential cmake ninja-build pkg-config make dpkg-dev libusb-1.0-0-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine64 zip librsvg2-bin imagemagick zstd jq msitools wixl xvfb xauth xdotool
  libfontconfig1 libfreetype6  # the SDK's host tools (qmlcachegen, qsb) link them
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

step "Qt for Windows"
# The SDK's two archives, unpacked once: the stamp holds the sums they were unpacked from.
qt_stamp=$qt_root/SHA256SUMS.unpacked
if [ -f "$qt_archives/SHA256SUMS" ]; then
  if ! cmp -s "$qt_archives/SHA256SUMS" "$qt_stamp" || [ ! -x "$qt/bin/qt-cmake" ]; then
    (cd "$qt_archives" && sha256sum --quiet -c SHA256SUMS)
    rm -rf "$qt_root/6.8.2"
    mkdir -p "$qt_root"
    for archive in $(awk '{print $2}' "$qt_archives/SHA256SUMS"); do
      tar --zstd -xf "$qt_archives/$archive" -C "$qt_root"
    done
    cp "$qt_archives/SHA256SUMS" "$qt_stamp"
  fi
elif [ ! -x "$qt/bin/qt-cmake" ]; then
  echo "windows: no Qt for Windows in $qt and no $qt_archives: build it once with" \
       "sudo scripts/build-qt-sdk.sh (about 25 minutes on 15 cores)" >&2
  exit 1
fi

step "TessaroUpdate.exe"
# Qt's toolchain file chain-loads ours, for the compilers and libusb's pkg-config. The
# window shares one MinGW C++ runtime, as DLLs, with the Qt DLLs.
"$qt/bin/qt-cmake" -S . -B "$out/window" -G Ninja -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
      -DVORNIX_WINDOWS_PREFIX="$prefix" -DVORNIX_WINDOWS_STATIC_RUNTIME=OFF \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out/window" --target TessaroUpdate
window_exe=$out/window/TessaroUpdate.exe

step "ASLR and DEP"
for binary in "$vornix_exe" "$window_exe" "$prefix/bin/libusb-1.0.dll"; do
  headers=$($host-objdump -p "$binary")
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || { echo "windows: $(basename "$binary") lacks $flag" >&2; exit 1; }
  done
done
# Only system DLLs and libusb: the MinGW runtime is linked in.
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$($host-objdump -p "$vornix_exe")" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll libusb-1.0.dll msvcrt.dll " ] || { echo "windows: vornix.exe imports $imports" >&2; exit 1; }
# The window uses the MinGW runtime DLLs that the Qt DLLs use, and is a GUI program.
window_headers=$($host-objdump -p "$window_exe")
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  grep -qx "	DLL Name: $runtime" <<<"$window_headers" ||
    { echo "windows: TessaroUpdate.exe does not use $runtime" >&2; exit 1; }
done
grep -q '^Subsystem.*(Windows GUI)' <<<"$window_headers" ||
  { echo "windows: TessaroUpdate.exe is not a GUI program" >&2; exit 1; }

step "the window's resources"
# Read back from the built exe: the icon (one 128 x 128 image, 32 bits), the version
# record and the manifest.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/engine/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
window_resources=$($host-windres -i "$window_exe" -J coff -O rc | sed 's/""/"/g')
expected_resources=(
  '0, 1, 1,	 /* Has 1 elements.  */'
  '"\200\200\000\000", 1, 32,'
  " FILEVERSION $major, $minor, $patch, 0"
  " PRODUCTVERSION $major, $minor, $patch, 0"
  "VALUE \"FileVersion\", \"$version.0\""
  "VALUE \"ProductVersion\", \"$version.0\""
  'VALUE "OriginalFilename", "TessaroUpdate.exe"'
  'VALUE "ProductName", "TessaroUpdate"'
  'VALUE "Translation", 0x409, 1200'
  '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>'
  '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>'
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
)
for expected in "${expected_resources[@]}"; do
  grep -qF -- "$expected" <<<"$window_resources" ||
    { echo "windows: TessaroUpdate.exe's resources lack: $expected" >&2; exit 1; }
done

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
# A test program that Wine fails to start (seen once on a loaded machine: no output at
# all, 0.01 s) runs once more; a test that fails fails twice.
ctest --test-dir "$out/engine" --output-on-failure --timeout 600 -j "$(nproc)" --repeat until-pass:2
cp "$prefix/bin/libusb-1.0.dll" "$out/engine/cli/"
tests/windows/compare_cli.sh "$out/linux-vornix/cli/vornix" "$vornix_exe"
tests/windows/window_tests.sh "$qt" "$toolchain" "$prefix" "$out/window-tests"

step "deployment"
# The folder the zip and the MSI are made of: the two programs, what they load, the
# notes and libusb's licence (Windows line ends, for Notepad).
deployment=$out/deployment/TessaroUpdate-$version-win64
scripts/windows-deploy.sh "$qt" "$prefix/bin" "$root/TessaroUpdate" "$deployment" "$window_exe" "$vornix_exe"
sed 's/$/\r/' "$out/libusb/source/COPYING" >"$deployment/libusb-COPYING.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/resources/windows/README-windows.txt" >"$deployment/README-windows.txt"
echo "$(find "$deployment" -type f | wc -l) files, $(du -sh "$deployment" | cut -f1)"

step "zip"
zip_file=$out/TessaroUpdate-$version-win64.zip
rm -f "$zip_file"
(cd "$(dirname "$deployment")" && zip -q -X -r "$zip_file" "$(basename "$deployment")")
echo "$zip_file"

step "MSI"
msi_file=$out/TessaroUpdate-$version-win64.msi
scripts/windows-msi.sh "$deployment" "$out/window/app/TessaroUpdate.ico" "$version" "$msi_file"
echo "$msi_file"

step "the installed window under Wine"
# The same package as a later version, which must replace this one.
later_msi=$out/window-test-later/TessaroUpdate-$major.$minor.$((patch + 1))-win64.msi
mkdir -p "$(dirname "$later_msi")"
scripts/windows-msi.sh "$deployment" "$out/window/app/TessaroUpdate.ico" "$major.$minor.$((patch + 1))" "$later_msi"
stand_in=$out/window-test-stand-in/KorvelinDfuDriverInstaller.exe
mkdir -p "$(dirname "$stand_in")"
$host-gcc-posix -O2 -Wall -Wextra -Werror -mwindows -static -o "$stand_in" "$root/tests/windows/stand_in_installer.c"
# A display of its own, on the first free number, which Xvfb writes once it is ready.
rm -f "$out/xvfb-display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/xvfb-display" 2>"$out/xvfb.log" &
xvfb_pid=$!
trap '"$wine_dir/wineserver" -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
until grep -qx '[0-9]\+' "$out/xvfb-display" 2>/dev/null; do
  kill -0 $xvfb_pid 2>/dev/null || { cat "$out/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(cat "$out/xvfb-display") tests/windows/window_under_wine.sh "$msi_file" "$later_msi" "$out/window/app/TessaroUpdate.ico" "$deployment" "$stand_in" "$out/window-test"

#!/usr/bin/env bash
# Builds the Qt 6.8.2 SDK that scripts/windows.sh cross-builds the window with, for a
# machine without ../shared/toolchains: Qt for Windows x64 (MinGW-w64, posix threads)
# and the Linux host tools it builds with, from Debian trixie's source packages, into
# /opt/tessaro-qt/6.8.2 (host/ and mingw-w64/; Qt records these paths, so nowhere else).
# It also packs the two archives and their SHA256SUMS into build-qt-sdk/archives/, the
# form ../shared/toolchains holds them in.
#
#   sudo scripts/build-qt-sdk.sh            everything: about 25 min on 15 cores, 1.5 h on 2
#   sudo scripts/build-qt-sdk.sh sources    only the packages and the checked sources
#
# By hand only, never in CI. Everything but the SDK itself lives in build-qt-sdk/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-qt-sdk
qt_root=/opt/tessaro-qt
host_prefix=$qt_root/6.8.2/host
windows_prefix=$qt_root/6.8.2/mingw-w64
jobs=$(nproc)
exec </dev/null

step() { echo "=== Qt SDK: $* ($(date +%H:%M:%S))"; }
mode=${1:-all}
case $mode in all|sources) ;; *) echo "usage: $0 [sources]" >&2; exit 64 ;; esac

step "packages"
scripts/setup.sh build-essential cmake ninja-build pkg-config perl python3 dpkg-dev zstd \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  libfontconfig1-dev libfreetype-dev debian-archive-keyring file patch

step "sources"
# The source packages and the .dsc sums the SDK was built from.
sources=(
  "qt6-base 6.8.2+dfsg-9+deb13u2 fd3d4e1ad5bb96dbdaf212f9edabf4dfc08b4f39b321e9325e9b5ab83826f1f8"
  "qt6-declarative 6.8.2+dfsg-7 2d2c888bb6fb90bdd31e0321fafd6de32f5c1d1773e8702dd16ded6dc42f7699"
  "qt6-shadertools 6.8.2-3 d64cf9c29a8d8531f6ccc892e917dfd4b68a28d7e9ad13ebeecfad6e09350bf3"
  "qt6-tools 6.8.2-5 0650a25ccb9906862211b3d54dea3189669558432559cfe33bcd834984752052"
  "mingw-w64 12.0.0-5 534adcd192d222180ebdda13c8efa9270dcc94a560739944e8d91ea8b3f85ea1"
)
# A private apt state with the machine's own Debian archives, as deb-src of trixie (and
# trixie-security, which carries qt6-base's +deb13u2): the system's sources stay as they are.
apt_dir=$work/apt
rm -rf "$apt_dir/sources.list.d"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] && grep -q '^Suites:.*bookworm' "$list" &&
    sed -e 's/^Types:.*/Types: deb-src/' -e '/^Suites:/s/bookworm/trixie/g' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb\([[:space:]].*\)bookworm/deb-src\1trixie/p' /etc/apt/sources.list >"$apt_dir/sources.list"
else
  : >"$apt_dir/sources.list"
fi
apt_options=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)" -qq
)
apt-get "${apt_options[@]}" update
src=$work/src
mkdir -p "$src/download"
for entry in "${sources[@]}"; do
  read -r package version sum <<<"$entry"
  dsc=$src/download/${package}_${version#*:}.dsc
  if [ ! -f "$dsc" ]; then
    (cd "$src/download" && apt-get "${apt_options[@]}" source --download-only "$package=$version" >/dev/null)
  fi
  echo "$sum  $dsc" | sha256sum --quiet -c
  if [ ! -d "$src/$package" ]; then
    # Debian's patches applied; apt has checked the files against the signed index.
    dpkg-source --no-check -x "$dsc" "$src/$package" >/dev/null
  fi
done
[ "$mode" = sources ] && { echo "sources ready in $src"; exit 0; }

if [ -e "$qt_root/6.8.2" ]; then
  echo "Qt SDK: $qt_root/6.8.2 exists already; remove it to build it anew" >&2
  exit 1
fi

# The host has no Qt Quick (qtdeclarative is built before qtshadertools), so the Windows
# build must not ask for the Quick-based tools: they are skipped when cross-compiling.
patched=$src/qt6-declarative/.tessaro-cross-tools
if [ ! -f "$patched" ]; then
  patch -d "$src/qt6-declarative" -p1 <"$root/scripts/qt-sdk/qtdeclarative-cross-tools.patch"
  touch "$patched"
fi

# Builds one module in an empty folder of its own: configure (the command given), build,
# install.
module() {
  local name=$1
  shift
  step "$name"
  rm -rf "$work/build/$name"
  mkdir -p "$work/build/$name"
  (cd "$work/build/$name" && "$@" && cmake --build . --parallel "$jobs" && cmake --install .) \
    >"$work/build/$name.log" 2>&1 || { tail -n 40 "$work/build/$name.log" >&2; exit 1; }
}

module host-qtbase "$src/qt6-base/configure" -prefix "$host_prefix" -release -nomake examples -nomake tests \
  -no-opengl -no-xcb -no-xkbcommon -no-feature-vulkan -no-dbus -no-glib -no-icu -no-harfbuzz \
  -no-feature-sql -no-feature-network -no-feature-testlib -no-feature-printsupport \
  -no-feature-concurrent -no-feature-widgets -qt-pcre -qt-zlib -qt-libpng -no-libjpeg \
  -- -G Ninja
module host-qtdeclarative "$host_prefix/bin/qt-configure-module" "$src/qt6-declarative"
module host-qtshadertools "$host_prefix/bin/qt-configure-module" "$src/qt6-shadertools"
module host-qttools "$host_prefix/bin/qt-configure-module" "$src/qt6-tools" -- -DFEATURE_assistant=OFF \
  -DFEATURE_designer=OFF -DFEATURE_pixeltool=OFF -DFEATURE_qtdiag=OFF -DFEATURE_qtplugininfo=OFF \
  -DFEATURE_qdoc=OFF -DFEATURE_clang=OFF -DFEATURE_clangcpp=OFF -DFEATURE_qdbus=OFF \
  -DFEATURE_qtattributionsscanner=OFF -DFEATURE_distancefieldgenerator=OFF -DFEATURE_kmap2qmap=OFF \
  -DFEATURE_qev=OFF -DFEATURE_linguist=ON -DCMAKE_DISABLE_FIND_PACKAGE_WrapLibClang=ON

# The toolchain the Windows Qt is built with, part of the SDK: its compilers, an empty
# pkg-config path, and mingw-w64 12's UI Automation headers, which mingw-w64 10 lacks.
toolchain_dir=$windows_prefix/toolchain
mkdir -p "$toolchain_dir/include" "$toolchain_dir/pkgconfig"
cp "$root/scripts/qt-sdk/mingw-w64-posix.cmake" "$toolchain_dir/"
for header in uiautomation.h uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h; do
  cp "$src/mingw-w64/mingw-w64-headers/include/$header" "$toolchain_dir/include/"
done

module windows-qtbase "$src/qt6-base/configure" -prefix "$windows_prefix" -release -nomake examples -nomake tests \
  -qt-host-path "$host_prefix" -xplatform win32-g++ \
  -no-feature-vulkan -no-dbus -no-icu -no-feature-sql -no-feature-network \
  -no-feature-printsupport -no-feature-concurrent -no-feature-xml -no-feature-tabletevent \
  -no-feature-stack_clash_protection -no-feature-stack_protector \
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -no-freetype -qt-harfbuzz -no-fontconfig \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_dir/mingw-w64-posix.cmake"
module windows-qtdeclarative "$windows_prefix/bin/qt-configure-module" "$src/qt6-declarative" -- \
  -DFEATURE_quickcontrols2_imagine=OFF -DFEATURE_quickcontrols2_material=OFF \
  -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_fluentwinui3=OFF \
  -DFEATURE_quickcontrols2_macos=OFF -DFEATURE_quickcontrols2_ios=OFF \
  -DFEATURE_quickcontrols2_windows=OFF -DFEATURE_quick_particles=OFF \
  -DFEATURE_qml_debug=OFF -DFEATURE_quick_designer=OFF

step "strip"
# Executables and shared libraries only; import libraries and headers stay as they are.
find "$host_prefix" -type f | while IFS= read -r file; do
  case $(file -b "$file") in
    ELF*executable*|ELF*pie\ executable*) strip "$file" ;;
    ELF*shared\ object*) strip --strip-unneeded "$file" ;;
  esac
done
find "$windows_prefix" -type f \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

step "pack"
archives=$work/archives
rm -rf "$archives"
mkdir -p "$archives"
tar -C "$qt_root" -cf - 6.8.2/host | zstd -19 -T0 -q -o "$archives/qt-6.8.2-linux-host-tools.tar.zst"
tar -C "$qt_root" -cf - 6.8.2/mingw-w64 | zstd -19 -T0 -q -o "$archives/qt-6.8.2-mingw-w64-x86_64.tar.zst"
(cd "$archives" && sha256sum qt-6.8.2-linux-host-tools.tar.zst qt-6.8.2-mingw-w64-x86_64.tar.zst >SHA256SUMS)
# windows.sh finds the SDK unpacked; the stamp says which archives it corresponds to.
cp "$archives/SHA256SUMS" "$qt_root/SHA256SUMS.unpacked"
echo "Qt SDK in $qt_root/6.8.2; archives in $archives"

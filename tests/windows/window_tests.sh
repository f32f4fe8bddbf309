#!/usr/bin/env bash
# The window's tests that need no instrument, cross-built against Qt for Windows and run
# under Wine: the controller's logic (argument lists, firmware checks, the private copy,
# the texts of the engine's answers), the process entry with the translations, and the
# QML components. The emulated instrument is Linux-only; its tests stay there.
#   window_tests.sh QT_FOR_WINDOWS TOOLCHAIN_FILE WINDOWS_PREFIX BUILD_DIRECTORY
# Expects the Wine environment of scripts/windows.sh (WINEPREFIX and the rest).
set -euo pipefail
qt=$1
toolchain=$2
prefix=$3
build=$4
cd "$(dirname "$0")/../.."
host=x86_64-w64-mingw32
tests=(app_controller_logic_test app_entry_test app_components_test)
echo "=== windows: the window's tests under Wine ($(date +%H:%M:%S))"

"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
      -DVORNIX_WINDOWS_PREFIX="$prefix" -DVORNIX_WINDOWS_STATIC_RUNTIME=OFF \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target "${tests[@]}"

# The DLLs from where they are: Qt's (which finds its plugins and QML modules beside
# itself), the MinGW runtime the Qt DLLs use, and libusb.
runtime=$(dirname "$($host-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(readlink -f "$($host-g++-posix -print-file-name=libwinpthread-1.dll)")")
export WINEPATH="Z:$qt/bin;Z:$runtime;Z:$pthread;Z:$prefix/bin"
# Wine's background services started first, with their output going nowhere: started by
# a test, one would hold that test's output pipe open and ctest would wait for it.
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1
# The tests' own environment (tests/app/CMakeLists.txt) holds what Wine needs to show
# their results and to end them.
ctest --test-dir "$build" -R "^($(IFS='|'; echo "${tests[*]}"))\$" --output-on-failure --timeout 300 -j 3
# Exit status 0 alone is not enough under Wine: a program whose results went nowhere
# ends with 0 too. Each must have printed its totals, with nothing failed.
log=$build/Testing/Temporary/LastTest.log
totals=$(grep -c '^Totals: [0-9]* passed, 0 failed' "$log" || true)
[ "$totals" -eq "${#tests[@]}" ] ||
  { echo "windows: $totals of ${#tests[@]} window test programs printed their totals" >&2; exit 1; }

#!/usr/bin/env bash
# Runs the Linux and the Windows vornix on the same arguments, in the same folder, with
# no device attached, and checks that they agree: exit status, standard output and
# standard error byte for byte, apart from Windows line ends (every line of the Windows
# program ends in CR LF). The file names include one outside Latin-1, which the Windows
# program must open (its manifest sets the UTF-8 code page).
#   tests/windows/compare_cli.sh LINUX_VORNIX WINDOWS_VORNIX_EXE
# Wine's settings (WINEPREFIX, a running wineserver, WINEDEBUG) come from the caller;
# LANG must name a UTF-8 locale so that Wine passes the names on unchanged.
set -euo pipefail
linux_vornix=$(realpath "$1")
windows_vornix=$(realpath "$2")
wine64=${WINE64:-/usr/lib/wine/wine64}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Three bytes: too short for a DFU suffix, which the load warns about before it looks
# for a device.
printf 'abc' >short.bin
utf8_name='прошивка-固件.bin'
printf 'abc' >"$utf8_name"
: >empty.bin

cases=(
  ''
  '-h'
  '--help'
  '-V'
  '--version'
  '-l'
  '-l -v'
  '-Z'
  '--no-such-option'
  '-D'
  '-D missing.bin'
  '-D missing-файл-文件.bin'
  "-D $utf8_name"
  "-a 0 -d 0483:df11 --dfuse-address 0x08000000:492000:reverse-erase:verify -D $utf8_name"
  '-D short.bin'
  '-D empty.bin -U up.bin'
  '-d zz:yy -l'
  '-d 0483:df11 -a 0 -s nonsense -D short.bin'
  '-s 0x08000000:leave -D short.bin'
  '-t -1 -D short.bin'
  '-c x -l'
  '-E x -l'
  '-U short.bin'
  '-e -R -d 0483:df11'
)

failed=0
compared=0
for arguments in "${cases[@]}"; do
  read -r -a argv <<<"$arguments"
  linux_status=0
  "$linux_vornix" "${argv[@]}" >linux.out 2>linux.err </dev/null || linux_status=$?
  windows_status=0
  "$wine64" "$windows_vornix" "${argv[@]}" >windows.out 2>windows.err </dev/null || windows_status=$?
  for stream in out err; do
    # Every line end is CR LF, then the bytes are those of Linux.
    if [ "$(tr -d '\r' <windows.$stream | wc -c)" -ne "$(($(wc -c <windows.$stream) - $(wc -l <windows.$stream)))" ] ||
       ! cmp -s <(sed 's/\r$//' windows.$stream) linux.$stream; then
      echo "vornix $arguments: standard $stream differs (Linux, then Windows):" >&2
      diff <(cat -A linux.$stream) <(cat -A windows.$stream) >&2 || true
      failed=1
    fi
  done
  if [ "$linux_status" -ne "$windows_status" ]; then
    echo "vornix $arguments: status $linux_status on Linux, $windows_status on Windows" >&2
    failed=1
  fi
  compared=$((compared + 1))
done

# The file with the name outside Latin-1 was loaded, not missed: the run got past the
# load (the suffix warning) to the device search.
if ! grep -q 'File too short for DFU suffix' <("$wine64" "$windows_vornix" -D "$utf8_name" 2>&1 </dev/null); then
  echo "vornix.exe did not load $utf8_name" >&2
  failed=1
fi

((failed == 0)) && echo "compare_cli: $compared argument lists agree between Linux and Windows"
exit "$failed"

#!/usr/bin/env bash
# The installed Windows window under Wine, driven with real mouse and key events on the
# X display in DISPLAY (Xvfb, no window manager):
#
#   window_under_wine.sh MSI LATER_MSI ICON DEPLOYMENT_FOLDER STAND_IN_INSTALLER.exe OUTPUT_FOLDER
#
# In a fresh Wine prefix it installs the MSI with msiexec /qn and checks the installed
# files, the Start-menu shortcut and the Add/Remove Programs entry with ICON. It then runs
# TessaroUpdate.exe from Program Files, in English and under a German locale, and
# checks that the window draws and says no instrument is detected; that a file that is
# not firmware, typed into the file dialog, is refused with its reason; that Hardware >
# Install Driver starts an installer placed beside the exe, in that folder and without
# arguments, and names the missing one in a message; that closing the window ends the
# process with status 0; and that every DLL it loads comes from the installed folder
# and no DLL is shipped that nothing loads. Then LATER_MSI, the same package with a
# higher version, replaces it, MSI no longer installs over that, and msiexec /x removes
# it all.
#
# What the window shows is read from its own log of shown texts (the logging category
# tessaro.window.shown) and from screenshots, left in OUTPUT_FOLDER with the logs.
set -euo pipefail
(($# == 6)) || { echo "usage: $0 MSI LATER_MSI ICON DEPLOYMENT_FOLDER STAND_IN_INSTALLER.exe OUTPUT_FOLDER" >&2; exit 64; }
msi=$(readlink -f "$1") later_msi=$(readlink -f "$2") icon=$(readlink -f "$3") deployment=$(readlink -f "$4")
stand_in=$(readlink -f "$5") out=$6
: "${DISPLAY:?a display is needed}"
wine_dir=/usr/lib/wine
wine=$wine_dir/wine64

rm -rf "$out"
mkdir -p "$out"
out=$(readlink -f "$out")
export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Qt Quick's Direct3D 11 shaders do not compile under Wine: OpenGL on Xvfb's Mesa, and
# the basic render loop, with which the process ends when its window closes.
export QSG_RHI_BACKEND=opengl QSG_RENDER_LOOP=basic
# Wine hands QT_* variables on without their WINE prefix only.
export WINEQT_FORCE_STDERR_LOGGING=1 WINEQT_LOGGING_RULES="tessaro.window.shown.info=true"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

fail() { echo "window under Wine: $*" >&2; exit 1; }
drive_c_path() { local path=${1#C:}; echo "$WINEPREFIX/drive_c${path//\\//}"; }
trap '"$wine_dir/wineserver" -k 2>/dev/null || true' EXIT

install_dir=$WINEPREFIX/drive_c/Program\ Files/TessaroUpdate
installed_exe='C:\Program Files\TessaroUpdate\TessaroUpdate.exe'
# A per-machine package (ALLUSERS=1): Windows puts the shortcut in the Start menu of all
# users, Wine 8 in the installing user's.
common_shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/TessaroUpdate.lnk
user_shortcut=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/TessaroUpdate.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
product_code=$(property "$msi" ProductCode)
version=$(property "$msi" ProductVersion)
[ "$(property "$msi" ALLUSERS)" = 1 ] || fail "the MSI does not install per machine"

"$wine" wineboot >/dev/null 2>&1

echo "install"
# Wine's msiexec has ended an install with a status of its own (79) now and then on a
# loaded machine, and the same package installed at once when run again: one more try,
# said in the log, so that a package that never installs still fails.
msiexec_once() { "$wine" msiexec /i "Z:${1//\//\\}" /qn >>"$out/msiexec.log" 2>&1; }
msiexec_install() {
  local status=0
  msiexec_once "$1" || status=$?
  ((status == 0)) && return 0
  echo "msiexec /i $(basename "$1") ended with status $status; trying once more" | tee -a "$out/msiexec.log" >&2
  msiexec_once "$1"
}
msiexec_install "$msi" || fail "msiexec /i ended with status $?"
# Every file of the deployment, at its place.
diff <(cd "$deployment" && find . -type f | sort) <(cd "$install_dir" && find . -type f | sort) >"$out/installed-files.diff" ||
  fail "the installed files differ from the deployment: $(cat "$out/installed-files.diff")"
[ -f "$common_shortcut" ] || [ -f "$user_shortcut" ] || fail "no Start-menu shortcut"
# Add/Remove Programs: the entry, and the icon it shows, which Windows Installer keeps
# with the product's registration.
registry_values() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r' | sed 's/^ *//; s/    /\t/g'; }
arp=$(registry_values "$uninstall_key\\$product_code") || fail "no Add/Remove Programs entry"
# The entries of every TessaroUpdate that is installed.
installed_versions() {
  registry_values "$uninstall_key" /s | awk -F '\t' '
    /^HKEY_/ { key = $0 } $1 == "DisplayName" { name[key] = $3 } $1 == "DisplayVersion" { version[key] = $3 }
    END { for (k in name) if (name[k] == "TessaroUpdate") print version[k] }' | sort
}
for value in $'DisplayName\tREG_SZ\tTessaroUpdate' $'DisplayVersion\tREG_SZ\t'"$version" \
             $'Publisher\tREG_SZ\tThe TessaroUpdate developers'; do
  grep -qxF "$value" <<<"$arp" || fail "the Add/Remove Programs entry lacks $value: $arp"
done
product_icon=$(registry_values 'HKLM\Software\Classes\Installer\Products' /s |
               sed -n 's/^ProductIcon\tREG_SZ\t\(.*\\TessaroUpdate.ico\)$/\1/p')
[ -n "$product_icon" ] && cmp -s "$(drive_c_path "$product_icon")" "$icon" ||
  fail "Add/Remove Programs shows no TessaroUpdate icon (${product_icon:-none registered})"

# Waits up to a minute for a line of the log, or for the process to end.
log=
wait_for() {
  local text=$1 deadline=$((SECONDS + 60))
  until grep -qF -- "$text" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "the window ended before showing: $text (log: $log)"
    ((SECONDS < deadline)) || fail "the window did not show within a minute: $text (log: $log)"
    sleep 0.2
  done
}
# The shown window of this title, compared whole (xdotool's own search misses titles
# outside ASCII).
window_id() {
  local title=$1 deadline=$((SECONDS + 30)) id
  while ((SECONDS < deadline)); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && { echo "$id"; return; }
    done
    sleep 0.2
  done
  fail "no window titled $title"
}
# The main window as it is on the screen, with what it shows over itself.
shot() { import -window "$window" "$out/$1.png"; }

# A file named like firmware that holds text.
mkdir -p "$WINEPREFIX/drive_c/firmware"
printf 'TessaroStation PRO service notes: calibrated on 2026-12-01.\r\n' >"$WINEPREFIX/drive_c/firmware/notes.bin"

# One run of the installed window; $1 is the language, the rest the texts it shows.
session() {
  local language=$1 title=$2 not_detected=$3 refused=$4 missing_title=$5 missing_body=$6
  log=$out/$language.log
  (
    [ "$language" = de ] && export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
    # Which DLLs it loads, and from where; a DLL it cannot find is an error of the loader.
    WINEDEBUG=-all,+loaddll,err+module exec "$wine" "$installed_exe"
  ) >"$log" 2>&1 &
  pid=$!
  wait_for "tessaro.window.shown: window: $title"
  wait_for "tessaro.window.shown: status: $not_detected"
  local window
  window=$(window_id "$title")
  sleep 1
  shot "$language-not-detected"
  # Drawn: the picture and the texts give far more colours than an empty or black window.
  local colours
  colours=$(import -window "$window" png:- | convert png:- -format %k info:)
  ((colours > 200)) || fail "the window shows $colours colours only: not drawn ($out/$language-not-detected.png)"

  if [ "$language" = en ]; then
    echo "$language: the installer beside the exe"
    cp "$stand_in" "$install_dir/KorvelinDfuDriverInstaller.exe"
    open_install_driver "$window"
    local record=$install_dir/stand-in-installer-ran.txt deadline=$((SECONDS + 30))
    until [ -s "$record" ]; do
      ((SECONDS < deadline)) || fail "Install Driver did not start the installer beside the exe"
      sleep 0.2
    done
    [ "$(tr -d '\r' <"$record")" = $'folder C:\\Program Files\\TessaroUpdate\narguments 0' ] ||
      fail "the installer was started with: $(cat "$record")"
    ! grep -F 'tessaro.window.shown: dialog: ' "$log" || fail "a started installer still brought up the message above"
    rm "$install_dir/KorvelinDfuDriverInstaller.exe" "$record"
  fi

  echo "$language: a file that is not firmware"
  # The main button, centred below the picture and the status, reads "Locate firmware.bin".
  xdotool mousemove --window "$window" 320 386 click 1
  wait_for "tessaro.window.shown: file dialog: "
  local dialog
  dialog=$(window_id "$(sed -n 's/.*tessaro.window.shown: file dialog: //p' "$log" | head -n 1 | tr -d '\r')")
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 20 'C:\firmware\notes.bin'
  xdotool key Return
  wait_for "tessaro.window.shown: file: notes.bin $refused"
  sleep 1
  shot "$language-file-refused"

  echo "$language: no installer beside the exe"
  open_install_driver "$window"
  wait_for "tessaro.window.shown: dialog: $missing_title | $missing_body"
  grep -qF 'qml: Failed to launch KorvelinDfuDriverInstaller.exe' "$log" || fail "no console line for the missing installer"
  sleep 1
  shot "$language-driver-missing"
  xdotool key Escape

  echo "$language: closing the window"
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  local status=0 deadline=$((SECONDS + 30))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the window did not end within 30 s of being closed"
    sleep 0.2
  done
  wait "$pid" || status=$?
  ((status == 0)) || fail "closing the window ended the process with status $status"
  # A missing plugin or module shows in the window's documents' warnings (a picture that
  # cannot be decoded, an import not found) rather than in the loader's errors.
  ! grep -F 'qrc:/TessaroUpdate/' "$log" || fail "the window's documents reported the warnings above"
  "$wine_dir/wineserver" -w
}

# Hardware, then its one item, with the keyboard once the menu is open.
open_install_driver() {
  xdotool mousemove --window "$1" 34 11 click 1
  sleep 0.5
  xdotool key Down Return
}

folder='C:\Program Files\TessaroUpdate'
session en "TessaroStation PRO Firmware Updater v$version" "DFU Device: Not Detected" \
  "is refused. This file is not firmware for the TessaroStation PRO" \
  "Driver installer not found" \
  "TessaroUpdate looks for \"KorvelinDfuDriverInstaller.exe\" in $folder, but it is not there. That program installs the WinUSB driver for the instrument's boot loader (USB\\VID_0483&PID_DF11) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware > Install Driver again."
session de "TessaroStation PRO Firmware-Updater v$version" "DFU-Gerät: Nicht erkannt" \
  "wird abgelehnt. Diese Datei ist keine Firmware für die TessaroStation PRO" \
  "Treiberinstallationsprogramm nicht gefunden" \
  "TessaroUpdate sucht „KorvelinDfuDriverInstaller.exe“ in $folder, findet es dort aber nicht."

echo "what was loaded"
# Every DLL came from the folder or from Windows; the loader found each one.
if grep -h 'err:module' "$out"/en.log "$out"/de.log; then fail "the loader reported the errors above"; fi
loaded=$(grep -ho 'Loaded L"C:\\\\Program Files\\\\TessaroUpdate\\\\[^"]*"' "$out"/en.log "$out"/de.log |
         sed 's/^Loaded L"C:\\\\Program Files\\\\TessaroUpdate\\\\//; s/"$//; s/\\\\/\//g' | sort -u)
shipped=$(cd "$deployment" && find . -name '*.dll' | sed 's|^\./||' | sort)
unused=$(comm -13 <(echo "$loaded") <(echo "$shipped"))
# QML modules that the window's modules import come with the deployment (qmlimportscanner
# lists them), and are loaded on paths these runs do not reach (an instrument attached):
# those, and the DLLs only they import, may stay unloaded here. Anything else is unused.
qml_only=$(for plugin in $(grep '^qml/' <<<"$unused"); do
             echo "$plugin"
             x86_64-w64-mingw32-objdump -p "$deployment/$plugin" | sed -n 's/^\tDLL Name: //p'
           done | sort -u)
for dll in $unused; do
  grep -qxF "$dll" <<<"$qml_only" || fail "$dll is shipped but nothing loads it"
done
echo "loaded: $(wc -l <<<"$loaded") DLLs of the folder; not loaded on these paths: ${unused//$'\n'/ }"

echo "upgrade"
later_version=$(property "$later_msi" ProductVersion)
msiexec_install "$later_msi" || fail "msiexec /i of $later_version over $version ended with status $?"
[ "$(installed_versions)" = "$later_version" ] || fail "after the upgrade, installed: $(installed_versions)"
[ -f "$install_dir/TessaroUpdate.exe" ] || fail "the upgrade left no TessaroUpdate.exe"
if msiexec_once "$msi"; then fail "$version installed over the later $later_version"; fi
[ "$(installed_versions)" = "$later_version" ] || fail "after refusing $version, installed: $(installed_versions)"

echo "uninstall"
"$wine" msiexec /x "$(property "$later_msi" ProductCode)" /qn >>"$out/msiexec.log" 2>&1 || fail "msiexec /x ended with status $?"
[ ! -e "$install_dir" ] || fail "after uninstalling, $install_dir holds: $(cd "$install_dir" && find . | head)"
[ ! -e "$common_shortcut" ] && [ ! -e "$user_shortcut" ] || fail "the Start-menu shortcut is left after uninstalling"
[ -z "$(installed_versions)" ] || fail "Add/Remove Programs still lists TessaroUpdate $(installed_versions)"
echo "window under Wine: all checks passed"

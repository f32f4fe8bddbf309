#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, or the packages named as
# arguments. Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail
# Progress goes to standard error, so that the run command's output is vornix's own.
exec 1>&2

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  libusb-1.0-0-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libumockdev-dev umockdev libglib2.0-dev usbutils
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-tools-dev qt6-l10n-tools qt6-qpa-plugins
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtquick-layouts qml6-module-qt-labs-folderlistmodel
  qml6-module-qttest qt6-translations-l10n
  xvfb xauth imagemagick librsvg2-bin fonts-dejavu-core fonts-noto-cjk
  dpkg-dev help2man lintian desktop-file-utils appstream
  e2fsprogs  # chattr: the window test makes a backup folder unwritable for root
)
(($#)) && packages=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

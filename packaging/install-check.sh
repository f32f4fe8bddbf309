#!/usr/bin/env bash
# Installs the package with apt, runs the installed vornix and the window (offscreen),
# then purges the package and every package that its installation brought in, so the
# machine is left with the packages it had. Needs root (or sudo).
#   packaging/install-check.sh path/to/tessaroupdate_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() {
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" </dev/null
}
installed_packages() { dpkg-query -W -f '${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

if dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
  echo "install check: skipped, $package is already installed on this machine" >&2
  exit 0
fi

before=$(mktemp)
log=$(mktemp)
installed_packages >"$before"
# What apt will install: the package and the dependencies that are missing. These,
# and only these, are purged again at the end.
brought_in=$(apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "$deb" | awk '/^Inst / { print $2 }')
restore() {
  local present=()
  for name in $brought_in; do
    dpkg-query -W -f '${db:Status-Abbrev}' "$name" 2>/dev/null | grep -q '^.[^n]' && present+=("$name")
  done
  ((${#present[@]} == 0)) || apt_get purge "${present[@]}" >/dev/null
  if ! installed_packages | cmp -s "$before" -; then
    echo "install check: the installed packages differ from before the check" >&2
    status=1
  fi
  rm -f "$before" "$log"
}
status=0
trap 'code=$?; restore; exit $((code ? code : status))' EXIT
fail() { echo "install check: $*" >&2; status=1; }

echo "--- apt-get install $deb"
apt_get install --no-install-recommends "$deb" >/dev/null

# The running instrument is opened to switch it to its boot loader, the boot loader to
# program it: the installed rule gives the logged-in user both.
rule=/usr/lib/udev/rules.d/70-tessarostation-dfu.rules
echo "--- $rule"
for product in 5740 df11; do
  grep -qxF "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0483\", ATTR{idProduct}==\"$product\", TAG+=\"uaccess\"" "$rule" 2>/dev/null ||
    fail "$rule gives no access to 0483:$product"
done

echo "--- /usr/bin/vornix -V"
if banner=$(/usr/bin/vornix -V); then
  head -n 1 <<<"$banner"
  grep -qF "$version" <<<"$banner" || fail "vornix -V does not name version $version"
else
  fail "vornix -V ended with status $?"
fi

# The window runs until it is closed: it must still be running after a few seconds, with
# no QML load error, and every QML module it loaded must be a declared dependency.
echo "--- TessaroUpdate (offscreen)"
window_status=0
QT_QPA_PLATFORM=offscreen QML_IMPORT_TRACE=1 timeout -k 5 5 /usr/bin/TessaroUpdate >"$log" 2>&1 || window_status=$?
if ((window_status != 124)); then
  grep -v '^qt\.qml\.import' "$log" >&2 || true
  fail "the window ended by itself with status $window_status"
fi
if grep -E 'failed to load component|is not installed|module .* not found' "$log" >&2; then
  fail "the window's QML did not load"
fi
grep -q '/qmldir' "$log" || fail "the window's QML import trace names no module"
depends=$(dpkg-query -W -f '${Depends}' "$package" | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
while read -r qmldir; do
  owner=$(dpkg -S "$qmldir" | cut -d: -f1)
  grep -qx "$owner" <<<"$depends" || fail "the window loads $qmldir from $owner, which is not a dependency"
done < <(grep -oE '/[^" ]*/qml/[^" ]*/qmldir' "$log" | sort -u)

echo "--- apt-get purge $package"
apt_get purge "$package" >/dev/null
[ ! -e /usr/bin/vornix ] || fail "/usr/bin/vornix is still there after the purge"
[ ! -e "$rule" ] || fail "$rule is still there after the purge"
((status == 0)) && echo "install check: $(basename "$deb") installs, runs and purges"

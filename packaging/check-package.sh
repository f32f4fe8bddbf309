#!/usr/bin/env bash
# Checks a built Debian package without installing it: lintian finds no errors (its
# warnings are shown), the desktop entry and the AppStream data validate, the package
# holds every file it must, its udev rule covers the running instrument and the boot
# loader, and its changelog names its version.
#   packaging/check-package.sh path/to/tessaroupdate_VERSION_ARCH.deb
set -euo pipefail
deb=$1
id=com.tessaro.TessaroUpdate

failed=0
fail() { echo "package check: $*" >&2; failed=1; }

echo "--- lintian"
lintian_status=0
lintian_report=$(lintian --fail-on error --display-info "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_report" || true
((lintian_status == 0)) || fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "--- desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry invalid"
echo "--- appstreamcli validate-tree --no-net"
appstreamcli validate-tree --no-net "$root" || fail "AppStream data invalid"

echo "--- contents"
expected=(
  usr/bin/vornix
  usr/bin/TessaroUpdate
  usr/lib/udev/rules.d/70-tessarostation-dfu.rules
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/man/man1/vornix.1.gz
  usr/share/man/man1/TessaroUpdate.1.gz
  usr/share/bash-completion/completions/vornix
  usr/share/doc/tessaroupdate/copyright
  usr/share/doc/tessaroupdate/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "missing /$path"
done
# The udev rule lets the logged-in user open the running instrument (to switch it to its
# boot loader) and the boot loader.
rule=$root/usr/lib/udev/rules.d/70-tessarostation-dfu.rules
for product in 5740 df11; do
  grep -qxF "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0483\", ATTR{idProduct}==\"$product\", TAG+=\"uaccess\"" "$rule" 2>/dev/null ||
    fail "the udev rule gives no access to 0483:$product"
done

# Listed once: grep -q leaving early would end tar with SIGPIPE, failing the pipe.
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
for script in postinst postrm; do
  grep -qx "./$script" <<<"$control_files" || fail "no $script script"
done

# The manual page carries every option of the usage text it was made from, and the
# long-only options that the usage text leaves out.
vornix_help=$("$root/usr/bin/vornix" --help 2>&1) || fail "vornix --help failed"
page=$(zcat "$root/usr/share/man/man1/vornix.1.gz")
while read -r option; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "vornix.1 lacks $option"
done < <(sed -n 's/^  -[A-Za-z] \(--[a-z-]*\).*/\1/p' <<<"$vornix_help"; printf '%s\n' --backup --restore)

version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$root/usr/share/doc/tessaroupdate/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$version" = "$changelog_version" ] || fail "changelog's newest entry is $changelog_version, package is $version"

((failed == 0)) && echo "package check: $(basename "$deb") passed"
exit "$failed"

#!/usr/bin/env bash
# Builds both Debian packages (scripts/package.sh) and checks them as a
# distribution would: what they hold and where, the desktop entry and the
# AppStream metadata against their validators, the systemd unit against
# systemd's own check, the man pages against groff, the packages against
# lintian; then installs them into this machine and runs the installed
# programs. Installing needs root (or sudo); the packages are removed again
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
version=$(sed -n 's/^project(KorviWallet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
app_id=app.korviwallet.KorviWallet
desktop_deb=build-package/packages/korviwallet_${version}_${arch}.deb
service_deb=build-package/packages/korvi-cloud_${version}_${arch}.deb
work=$(mktemp -d)
cleanup() {
  $SUDO dpkg --purge korviwallet korvi-cloud >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-packages: $*" >&2; exit 1; }

echo "--- contents"
expect_files() {
  local deb=$1
  shift
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
  for want in "$@"; do
    local mode=${want%% *} path=${want#* }
    grep -qxF -e "$mode ./$path" <<<"$listing" || fail "$(basename "$deb") lacks $path ($mode)"
  done
}
icons=()
for size in 16 24 32 48 64 128 256 512; do
  icons+=("-rw-r--r-- usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
expect_files "$desktop_deb" \
  "-rwxr-xr-x usr/bin/korviwallet" \
  "-rw-r--r-- usr/share/applications/$app_id.desktop" \
  "-rw-r--r-- usr/share/metainfo/$app_id.metainfo.xml" \
  "-rw-r--r-- usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "${icons[@]}" \
  "-rw-r--r-- usr/share/korviwallet/korvi_icon.ico" \
  "-rw-r--r-- usr/share/korviwallet/mmrtext.ttf" \
  "-rw-r--r-- usr/share/korviwallet/mmrtextb.ttf" \
  "-rw-r--r-- usr/share/korviwallet/OFL.txt" \
  "-rw-r--r-- usr/share/doc/korviwallet/copyright" \
  "-rw-r--r-- usr/share/doc/korviwallet/changelog.gz" \
  "-rw-r--r-- usr/share/man/man1/korviwallet.1.gz"
expect_files "$service_deb" \
  "-rwxr-xr-x usr/bin/korvi-cloud" \
  "-rw-r--r-- usr/share/man/man1/korvi-cloud.1.gz" \
  "-rw-r--r-- usr/lib/systemd/system/korvi-cloud.service" \
  "-rw------- etc/korvi-cloud/korvi-cloud.conf" \
  "-rw-r--r-- usr/share/doc/korvi-cloud/copyright" \
  "-rw-r--r-- usr/share/doc/korvi-cloud/changelog.gz"
dpkg-deb -f "$desktop_deb" Depends | grep -q 'libqt6widgets6' || fail "korviwallet does not depend on its libraries"
dpkg-deb -f "$service_deb" Depends | grep -q 'libpq5' || fail "korvi-cloud does not depend on its libraries"
dpkg-deb -I "$service_deb" conffiles | grep -qxF /etc/korvi-cloud/korvi-cloud.conf ||
  fail "the service's config file is not a conffile"

echo "--- validators"
dpkg-deb -x "$desktop_deb" "$work/desktop"
dpkg-deb -x "$service_deb" "$work/service"
desktop-file-validate "$work/desktop/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$work/desktop/usr/share/metainfo/$app_id.metainfo.xml"
for page in "$work/desktop/usr/share/man/man1/korviwallet.1.gz" "$work/service/usr/share/man/man1/korvi-cloud.1.gz"; do
  man_warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$man_warnings" ] || fail "$(basename "$page"): $man_warnings"
done
# Debian's own package checks: no error and no warning.
lintian --fail-on error,warning "$desktop_deb" "$service_deb"

echo "--- install"
$SUDO dpkg --purge korviwallet korvi-cloud >/dev/null 2>&1 || true
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$desktop_deb" "./$service_deb"
# The unit's Documentation= must name a man page that exists: looked up in
# the package itself, since a slim system may keep dpkg from installing manuals.
MANPATH="$work/service/usr/share/man" systemd-analyze verify /usr/lib/systemd/system/korvi-cloud.service

got=$(/usr/bin/korviwallet --version)
[[ "$got" == "KorviWallet $version "* ]] || fail "korviwallet --version printed: $got"
echo "$got"
got=$(/usr/bin/korvi-cloud --version)
[ "$got" = "korvi-cloud $version" ] || fail "korvi-cloud --version printed: $got"
echo "$got"

# The menu entry's command starts the installed program on an empty ledger,
# and the program reads its data files from the installed data folder (seen
# in the files it opens).
echo "--- installed program, started as the menu entry starts it"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop")
[ "$exec_line" = korviwallet ] || fail "the menu entry runs '$exec_line'"
mkdir -p "$work/home"
run=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/data" QT_QPA_PLATFORM=offscreen
     KORVIWALLET_PORT=47399 timeout 8 "$exec_line")
status=0
if strace -o /dev/null true 2>/dev/null; then
  strace -f -e trace=openat -o "$work/opened" "${run[@]}" || status=$?
  grep -q 'openat(.*"/usr/share/korviwallet/mmrtext.ttf", O_RDONLY[^)]*) = [0-9]' "$work/opened" ||
    fail "the installed program did not open its font in /usr/share/korviwallet"
else
  echo "(strace cannot trace here: the data-file check is skipped)"
  "${run[@]}" || status=$?
fi
[ "$status" -eq 124 ] || fail "the installed program ended with status $status instead of running"
[ -f "$work/home/data/KorviWallet/tracker.db" ] || fail "the installed program made no ledger"
echo "check-packages: passed"

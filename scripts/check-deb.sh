#!/bin/sh
# check-deb.sh [DEB]: installs Velmoran's package on a fresh Debian 12 and checks it
# there: a minimal system made with debootstrap (kept in build/debian12/base and
# copied afresh for every run), `apt install ./velmoran_*.deb`, then `velmoran
# --version`, `twl`, the Qt plugins the program loads, and a first start through
# the menu entry's own command line (offscreen) that makes the data files in
# ~/Velmoran. Needs root and the Debian mirror; about a minute the first time.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-deb.sh: needs root (debootstrap and chroot)" >&2; exit 2; }
deb=${1:-}
if [ -z "$deb" ]; then
    "$root/scripts/package.sh"
    deb=$(ls "$root"/build/release/package/velmoran_*.deb)
fi
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
command -v debootstrap >/dev/null || "$root/scripts/setup.sh" tests >/dev/null
command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q debootstrap
work="$root/build/debian12"
if [ ! -x "$work/base/bin/sh" ]; then
    echo "== making a fresh Debian 12 (debootstrap, minbase) in $work/base"
    rm -rf "$work/base"
    mkdir -p "$work"
    debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian >/dev/null
fi
run="$work/run"
cleanup() {
    umount "$run/proc" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
cleanup
cp -a "$work/base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"
cp "$deb" "$run/tmp/"
mount -t proc proc "$run/proc"
echo "== installing $(basename "$deb") on it"
chroot "$run" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive sh -eu -c '
apt-get update -q >/dev/null
apt-get install -y -q "/tmp/$(basename "$1")" >/tmp/apt.log 2>&1 || { tail -20 /tmp/apt.log; exit 1; }
echo "   $(grep -c "^Setting up" /tmp/apt.log) packages set up"
' check "$deb"
echo "== checking it there"
chroot "$run" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root sh -eu -c '
fail() { echo "check-deb.sh: $*" >&2; exit 1; }
[ "$(velmoran --version)" = "velmoran 1.0" ] || fail "velmoran --version"
set +e; twl >/dev/null 2>&1; rc=$?; set -e
[ "$rc" -eq 2 ] || fail "twl without arguments ended with $rc"
plugins=/usr/lib/x86_64-linux-gnu/qt6/plugins
for p in platforms/libqxcb.so platforms/libqoffscreen.so iconengines/libqsvgicon.so imageformats/libqsvg.so; do
    [ -e "$plugins/$p" ] || fail "the Qt plugin $p is not installed"
    ! ldd "$plugins/$p" | grep "not found" || fail "$p misses a library"
done
desktop=/usr/share/applications/velmoran.desktop
[ -f "$desktop" ] || fail "no menu entry"
[ -f /usr/share/icons/hicolor/scalable/apps/velmoran.svg ] || fail "no icon"
# The menu entry'\''s command line, unquoted as the desktop does (its escapes are the
# shell'\''s double-quote ones), started offscreen and ended after 15 seconds.
line=$(sed -n "s/^Exec=//p" "$desktop" | sed "s/\\\\\\\\/\\\\/g")
set +e; eval "QT_QPA_PLATFORM=offscreen timeout 15 $line" >/tmp/run.log 2>&1; rc=$?; set -e
[ "$rc" -eq 124 ] || { cat /tmp/run.log; fail "the program ended by itself with $rc"; }
for f in CLIENT DURLIST GROUP RESOURCES USERPREF WEEKDAY; do
    [ -f "$HOME/Velmoran/$f.TWL" ] || fail "no $f.TWL in ~/Velmoran after the first start"
done
twl check "$HOME/Velmoran/CLIENT.TWL" >/dev/null || fail "twl check CLIENT.TWL"
twl check "$HOME/Velmoran/USERPREF.TWL" >/dev/null || fail "twl check USERPREF.TWL"
echo "   velmoran --version, twl, Qt plugins, menu entry and icon, first start: fine"
'
echo "== $(basename "$deb") installs and runs on a fresh Debian 12"

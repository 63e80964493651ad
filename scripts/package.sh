#!/bin/sh
# package.sh: builds the Debian package build/release/package/velmoran_VERSION_ARCH.deb
# (the program, twl, libtwldrv with its header, the help, the menu entry and the icon)
# and checks it: the files it holds, its menu entry (desktop-file-validate) and that
# the packaged programs start. scripts/check-deb.sh installs it on a fresh Debian 12.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" package
build="$root/build/release"
testing=""
[ -f "$build/CMakeCache.txt" ] || testing="-DBUILD_TESTING=OFF"
echo "== building velmoran, twl and libtwldrv (build/release)"
"$root/scripts/build.sh" release $testing velmoran twl twldrv
echo "== packaging"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/velmoran_*.deb)
check="$build/package/contents"
dpkg-deb -x "$deb" "$check"
status=0
for f in usr/bin/velmoran usr/bin/twl usr/lib/libtwldrv.so.1 usr/include/twl/tarnwell.h \
    usr/share/velmoran/VELMORAN.HLP usr/share/applications/velmoran.desktop \
    usr/share/icons/hicolor/scalable/apps/velmoran.svg; do
    [ -e "$check/$f" ] || { echo "package.sh: $f is missing from the package" >&2; status=1; }
done
desktop-file-validate "$check/usr/share/applications/velmoran.desktop" || status=1
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "package.sh: no Qt in Depends" >&2; status=1; }
version=$("$check/usr/bin/velmoran" --version) || status=1
[ "$version" = "velmoran $(dpkg-deb -f "$deb" Version)" ] || { echo "package.sh: velmoran --version said '$version'" >&2; status=1; }
"$check/usr/bin/twl" --help >/dev/null || status=1
rm -rf "$check"
[ "$status" -eq 0 ] && echo "== $deb"
exit $status

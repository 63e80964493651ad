#!/bin/sh
# setup.sh [program|package|tests]: installs the Debian 12 packages that are missing.
#   program   what building and running Velmoran and twl needs (start.sh)
#   package   that and what building and checking the Debian package needs (package.sh)
#   tests     all of it and everything the tests, the sanitizer build and the
#             benchmarks need (test.sh; the default)
set -eu
PROGRAM="cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev qcoro-qt6-dev libshp-dev
fonts-dejavu-core fonts-liberation2"
PACKAGE="dpkg-dev desktop-file-utils file"
TESTS="clang libclang-rt-14-dev libgtest-dev libgmock-dev libsqlite3-dev xvfb xauth xdotool
openbox x11-utils imagemagick poppler-utils python3 python3-dbfread gdal-bin"
case "${1:-tests}" in
    program) PKGS=$PROGRAM ;;
    package) PKGS="$PROGRAM $PACKAGE" ;;
    tests) PKGS="$PROGRAM $PACKAGE $TESTS" ;;
    *) echo "usage: setup.sh [program|package|tests]" >&2; exit 2 ;;
esac
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "== installing$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends $missing

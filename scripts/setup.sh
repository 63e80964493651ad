#!/bin/sh
# setup.sh [program|tests]: installs the Debian 12 packages that are missing.
#   program   what building and running Velmoran and twl needs (start.sh)
#   tests     that and everything the tests, the sanitizer build, the
#             benchmarks and the package check need (test.sh; the default)
set -eu
PROGRAM="cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev qcoro-qt6-dev libshp-dev
fonts-dejavu-core"
TESTS="clang libclang-rt-14-dev libgtest-dev libgmock-dev libsqlite3-dev xvfb xauth xdotool openbox x11-utils
imagemagick poppler-utils python3-dbfread gdal-bin desktop-file-utils dpkg-dev file"
case "${1:-tests}" in
    program) PKGS=$PROGRAM ;;
    tests) PKGS="$PROGRAM $TESTS" ;;
    *) echo "usage: setup.sh [program|tests]" >&2; exit 2 ;;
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

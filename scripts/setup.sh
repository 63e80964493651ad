#!/bin/sh
# Installs the Debian 12 packages Velmoran builds and tests with, when missing.
set -eu
PKGS="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config qt6-base-dev qt6-svg-dev qcoro-qt6-dev
libgtest-dev libgmock-dev libshp-dev libsqlite3-dev fonts-dejavu-core xvfb xauth xdotool openbox x11-utils
imagemagick poppler-utils python3 python3-dbfread gdal-bin fonts-liberation2"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "setup: installing$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing

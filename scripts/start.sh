#!/bin/sh
# start.sh [DATAFOLDER] [OPTIONS]: installs what building and running Velmoran
# needs, builds the program and twl, and starts Velmoran on its data folder. The
# data files live there. Default: ~/Velmoran, made when missing; a folder named
# must exist (a share that is not mounted must not become an empty local folder).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data="$HOME/Velmoran"
make=yes
case "${1:-}" in
    "" | -*) ;;
    *) data=$1; make=""; shift ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Velmoran needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
    echo "Start it from a desktop session, or run it under Xvfb: xvfb-run $0 $*" >&2
    exit 1
fi
"$root/scripts/setup.sh" program
# Only the program and twl: the tests are built by scripts/test.sh. A build
# folder configured before keeps its settings.
testing=""
[ -f "$root/build/release/CMakeCache.txt" ] || testing="-DBUILD_TESTING=OFF"
echo "== building velmoran and twl (build/release)"
"$root/scripts/build.sh" release $testing velmoran twl
[ -z "$make" ] || mkdir -p "$data"
exec "$root/build/release/app/velmoran" "$data" "$@"

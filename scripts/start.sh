#!/bin/sh
# start.sh [DATAFOLDER]: installs what is missing, builds, and starts Velmoran
# in its data folder (default: ~/Velmoran). The data files live there.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-"$HOME/Velmoran"}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Velmoran needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
    echo "Start it from a desktop session, or run it under Xvfb: xvfb-run $0 $*" >&2
    exit 1
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
mkdir -p "$data"
cp "$root/app/resources/delvel.bat" "$data/delvel.bat" 2>/dev/null && chmod +x "$data/delvel.bat" || true
cd "$data"
exec "$root/build/release/app/velmoran" "$@"

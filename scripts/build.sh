#!/bin/sh
# build.sh [release|asan]: configures and builds one configuration under build/.
set -eu
cd "$(dirname "$0")/.."
config=${1:-release}
case "$config" in
    release) flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
    asan) flags="-DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON" ;;
    *) echo "build.sh: unknown configuration '$config' (release or asan)" >&2; exit 2 ;;
esac
cmake -S . -B "build/$config" -G Ninja $flags >/dev/null
cmake --build "build/$config" --parallel "${VEL_JOBS:-$(nproc)}"

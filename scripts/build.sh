#!/bin/sh
# build.sh [release|asan] [-DNAME=VALUE ...] [TARGET ...]: configures and builds
# one configuration under build/ (with targets named: only those). -D options
# go to CMake, e.g. -DBUILD_TESTING=OFF -DVEL_WERROR=ON.
set -eu
cd "$(dirname "$0")/.."
config=${1:-release}
[ "$#" -gt 0 ] && shift
case "$config" in
    release) flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
    asan) flags="-DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON" ;;
    *) echo "build.sh: unknown configuration '$config' (release or asan)" >&2; exit 2 ;;
esac
targets=""
for a in "$@"; do
    case "$a" in
        -D*) flags="$flags $a" ;;
        *) targets="$targets --target $a" ;;
    esac
done
cmake -S . -B "build/$config" -G Ninja $flags >/dev/null
# shellcheck disable=SC2086 # word splitting of $targets is meant
cmake --build "build/$config" --parallel "${VEL_JOBS:-$(nproc)}" $targets

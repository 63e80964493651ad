#!/bin/sh
# test.sh: installs what is missing, builds the release and the sanitizer
# configurations with every test and benchmark (warnings are errors in the
# release build), runs every test headless, and builds and checks the Debian
# package. Exits non-zero on any failure.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" tests
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=${VEL_JOBS:-$(nproc)}
status=0
for config in release asan; do
    echo "== building $config (every test and benchmark)"
    "$root/scripts/build.sh" "$config" -DBUILD_TESTING=ON -DVEL_WERROR=ON
    echo "== testing $config"
    (cd "$root/build/$config" && ctest --output-on-failure --timeout 600 -j "$jobs") || status=1
done
# The Debian package, from the release build (scripts/check-deb.sh installs it on a
# fresh Debian 12; it needs root and the mirror, so it is not part of this run).
"$root/scripts/package.sh" || status=1
exit $status

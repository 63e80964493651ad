#!/bin/sh
# fuzz.sh SECONDS: builds the libFuzzer targets over opening, checking and
# reading engine files (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and fuzzes for SECONDS seconds from the committed corpus. New inputs go to
# build/fuzz/new-corpus; a crash leaves its input in build/fuzz (crash-*):
# fix the fault, then add the input to tests/engine/fuzz/corpus, where the
# normal test run replays it.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz --target tables_fuzz file_fuzz --parallel "${VEL_JOBS:-$(nproc)}"
mkdir -p build/fuzz/new-corpus
cd build/fuzz
# Most of the time to the whole-engine target; the file layer's own gets a quarter.
./tests/tables_fuzz -max_total_time="$((seconds * 3 / 4 + 1))" -max_len=65536 -rss_limit_mb=2048 \
    new-corpus ../../tests/engine/fuzz/corpus
./tests/file_fuzz -max_total_time="$((seconds / 4 + 1))" -max_len=65536 -rss_limit_mb=2048 \
    new-corpus ../../tests/engine/fuzz/corpus

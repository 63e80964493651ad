// libFuzzer target: opening, checking and reading an arbitrary engine file.
// Built only with VEL_FUZZ=ON (clang); run by scripts/fuzz.sh SECONDS.
#include "engine/fuzz/open_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    twlfuzz::installFuzzHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A walk that does not end is a hang: libFuzzer keeps the input.
    if (twlfuzz::openInput(data, size) == twlfuzz::kEndless) __builtin_trap();
    return 0;
}

// Collating, upper-casing and conversion tables. Placeholder identity tables
// until the real ones (engine/FORMAT.md) are written.
#include "twl/tarnwell.h"

#include <array>

namespace {
std::array<uint8_t, 256> identity() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    return t;
}
const std::array<uint8_t, 256> kIdentity = identity();
const TwlTables kTables{kIdentity.data(), kIdentity.data(), kIdentity.data(),
                        kIdentity.data(), kIdentity.data(), kIdentity.data()};
} // namespace

extern "C" const TwlTables* twl_default_tables(void) { return &kTables; }

// The registration record TWL_DRVREG, byte for byte: its offsets are data
// that a loading host reads, so they stay exact.
#include "twl/tarnwell.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t kOps[] = {1,  4,  2,  5,  3,  6,  52, 14, 7,  8,  9,  10, 11, 12, 57, 13, 29,
                            15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62,
                            31, 30, 54, 32, 33, 66, 67, 36, 37, 38, 63, 64, 40, 60, 41, 42, 43,
                            44, 47, 45, 46, 48, 49, 56, 50, 58, 34, 75, 76, 77, 78, 79};
static_assert(sizeof kOps == 66);
constexpr uint8_t kTypes[] = {1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23};
static_assert(sizeof kTypes == 15);

constexpr std::array<uint8_t, TWL_DRVREG_SIZE> build() {
    std::array<uint8_t, TWL_DRVREG_SIZE> r{};
    auto text = [&r](size_t at, const char* s) {
        for (size_t i = 0; s[i]; ++i)
            r[at + i] = uint8_t(s[i]);
    };
    auto u16 = [&r](size_t at, unsigned v) {
        r[at] = uint8_t(v);
        r[at + 1] = uint8_t(v >> 8);
    };
    text(0, "TARNWELL");
    text(21, "TWLDRV16.DLL");
    text(34, "Velmoran storage engine");
    text(75, "Tarnwell (TWL) Driver 1.00");
    u16(106, 0xFFFF);
    u16(108, 0x0000);
    u16(110, 0xEFBF); // capability mask 0x00BDEFBF
    u16(112, 0x00BD);
    constexpr uint8_t fixed[12] = {0x00, 0x00, 0xFA, 0xFF, 0xF9, 0x00,
                                   0xFA, 0x04, 0xF0, 0xFF, 0x00, 0xFA};
    for (size_t i = 0; i < 12; ++i)
        r[114 + i] = fixed[i];
    u16(126, 25);
    u16(128, 33);
    u16(130, 34);
    u16(132, 106);
    u16(146, 150); // the operation list, as an offset from the record's start
    u16(148, 0xFFFF);
    r[150] = 66;
    for (size_t i = 0; i < 66; ++i)
        r[151 + i] = kOps[i];
    r[217] = 15;
    for (size_t i = 0; i < 15; ++i)
        r[218 + i] = kTypes[i];
    r[233] = 0;
    return r;
}

constexpr std::array<uint8_t, TWL_DRVREG_SIZE> kRecord = build();

} // namespace

extern "C" {
const uint8_t TWL_DRVREG[TWL_DRVREG_SIZE] = {
#define B(i) kRecord[i]
#define B8(i) B(i), B(i + 1), B(i + 2), B(i + 3), B(i + 4), B(i + 5), B(i + 6), B(i + 7)
#define B64(i)                                                                                     \
    B8(i), B8(i + 8), B8(i + 16), B8(i + 24), B8(i + 32), B8(i + 40), B8(i + 48), B8(i + 56)
    B64(0),  B64(64), B64(128), B8(192), B8(200), B8(208),
    B8(216), B8(224), B(232),   B(233)
#undef B64
#undef B8
#undef B
};
}

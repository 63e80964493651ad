/*
 * Turns a record's descriptor stream into a flat list of fields. One reader holds the position and
 * is passed down the recursive group walk, so a nested group starts where its parent stopped and
 * the parent resumes behind it. An unknown code or a field past the record's end rejects the whole
 * layout.
 */
#include "runtime/layout.h"

namespace vel::rt {
namespace {

// The stream carries no length of its own: bound the walk so a corrupt stream
// cannot run away.
constexpr size_t kMaxStream = 1 << 20;

struct Reader {
    const uint8_t* s;
    size_t at = 0;
    bool bad = false;
    // Past the bound it yields 0, which ends a text, and sets bad, which ends the loop in group().
    uint8_t byte() {
        if (at >= kMaxStream) {
            bad = true;
            return 0;
        }
        return s[at++];
    }
    uint16_t u16() {
        // Low byte first: 0x2C, 0x01 gives 300. It has its own statement because the operands of |
        // are evaluated in no fixed order.
        const uint8_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    std::string text() {
        std::string t;
        for (uint8_t c = byte(); c && !bad; c = byte())
            t += static_cast<char>(c);
        return t;
    }
};

bool group(Reader& r, uint32_t base, uint16_t recordLength, std::vector<LayoutField>& out,
           int depth) {
    if (depth > 16) return false;
    while (!r.bad) {
        const uint8_t item = r.byte();
        if (item == TWL_FD_END) return true;
        if (item != TWL_FD_FIELD) return false;
        LayoutField f{};
        // Offsets in the stream count from the enclosing group: 4 inside a group at 10 becomes 14.
        f.offset = base + r.u16();
        f.name = r.text();
        f.elements = 1;
        uint8_t code = r.byte();
        for (int dims = 0; code == TWL_FD_DIM; ++dims) {
            if (dims == 4) return false;
            f.elements *= r.u16();
            code = r.byte();
        }
        f.type = code;
        switch (code) {
        case TWL_T_BYTE:
            f.size = 1;
            break;
        case TWL_T_SHORT:
        case TWL_T_USHORT:
            f.size = 2;
            break;
        case 4:
        case 5:
        case 13:
        case TWL_T_LONG:
        case TWL_T_ULONG:
        case TWL_T_SREAL:
            f.size = 4;
            break;
        case 14:
        case TWL_T_REAL:
            f.size = 8;
            break;
        case 11:
            f.size = r.byte();
            break;
        case TWL_T_DECIMAL:
            f.size = r.byte();
            f.places = r.byte();
            break;
        case TWL_T_STRING:
        case TWL_T_CSTRING:
        case TWL_T_PSTRING:
            f.size = r.u16();
            f.picture = r.text();
            break;
        case TWL_T_GROUP:
            if (!group(r, f.offset, recordLength, out, depth + 1)) return false;
            continue;
        default:
            return false;
        }
        // Ending exactly at the record's end is allowed: 3 elements of 4 bytes at offset 10 need a
        // record length of 22.
        if (f.offset + uint64_t(f.size) * f.elements > recordLength) return false;
        out.push_back(std::move(f));
    }
    return false;
}

} // namespace

std::optional<std::vector<LayoutField>> decodeLayout(const FileBlock& fb) {
    if (!fb.layout) return std::nullopt;
    Reader r{fb.layout};
    if (r.byte() != TWL_FD_GROUP) return std::nullopt;
    std::vector<LayoutField> out;
    // bad is tested as well, since the zeros yielded past the bound could have been taken for
    // stream content.
    if (!group(r, 0, fb.recordLength, out, 0) || r.bad) return std::nullopt;
    return out;
}

} // namespace vel::rt

// Reading a FileBlock's field descriptor stream: the fields a record holds,
// with absolute offsets. Used to bind field names for expressions and by
// drivers that convert records field by field.
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel::rt {

struct LayoutField {
    std::string name;  // as declared, e.g. "RAC:ACTNUMBER"
    uint8_t type;      // TWL_T_* (4 for a date of the export files)
    uint32_t offset;   // from the start of the record
    uint32_t size;     // bytes of one element
    uint32_t elements; // product of the dimensions, 1 for a plain field
    uint8_t places;    // decimal places of a packed decimal
    std::string picture;
};

// The fields of `fb` in stream order; null when the stream is malformed or a
// field lies outside the record. Nested groups contribute their fields.
std::optional<std::vector<LayoutField>> decodeLayout(const FileBlock& fb);

} // namespace vel::rt

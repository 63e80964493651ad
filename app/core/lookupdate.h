// LookupDate: the date the look-up calendar hands back to the field whose
// "Cal" button opened it. 0 means none was chosen.
#pragma once

#include <cstdint>

namespace vel {

extern int32_t LookupDate;

} // namespace vel

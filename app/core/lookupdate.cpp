#include "core/lookupdate.h"

namespace vel {

int32_t LookupDate = 0;

} // namespace vel

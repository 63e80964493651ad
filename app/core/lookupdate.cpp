#include "core/lookupdate.h"

namespace app {

int32_t LookupDate = 0;

} // namespace app

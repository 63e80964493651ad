/*
 * Defines the shared pair; at start no request is pending.
 */
#include "core/request.h"

namespace vel {

int32_t RequestCode = REQUEST_NONE;
int32_t ResponseCode = 0;

} // namespace vel

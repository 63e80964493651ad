// RequestCode and ResponseCode: how one window asks another to insert, change,
// delete or select a record, and learns the outcome. Shared by every window.
#pragma once

#include <cstdint>

namespace vel {

enum Request : int32_t {
    REQUEST_NONE = 0,
    REQUEST_INSERT = 1,
    REQUEST_CHANGE = 2,
    REQUEST_DELETE = 3,
    REQUEST_SELECT = 4,
};

enum Response : int32_t {
    RESPONSE_COMPLETED = 1,
    RESPONSE_CANCELLED = 2,
};

extern int32_t RequestCode;
extern int32_t ResponseCode;

} // namespace vel

// Shared by every engine module: the status type, the host table as
// installed, and the two stops of the engine. Internal: not installed.
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>

namespace twl {

// An engine error code (TWL_* of tarnwell.h); 0 is success. Converted to the
// host's error code once, at the entry.
struct Status {
    int code = TWL_OK;
    constexpr Status() = default;
    constexpr Status(int c) : code(c) {}
    constexpr bool ok() const { return code == TWL_OK; }
    constexpr explicit operator bool() const { return ok(); }
};

// The engine error code for an operating-system error number (errno).
Status statusFromErrno(int e);

// The host table in force (never null; missing members filled from the default).
const TwlHost& host();

// "Internal error : twlbt line N": an inconsistency inside the engine. N names
// the failed check (pass __LINE__). Does not return.
[[noreturn]] void internalError(int line);

// "disk read failure" (stop code 330). Does not return.
[[noreturn]] void diskReadFailure();

// Fails with internalError(__LINE__) unless cond holds.
#define TWL_CHECK(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) ::twl::internalError(__LINE__);                                               \
    } while (0)

} // namespace twl

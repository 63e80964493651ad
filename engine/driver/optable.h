// The operation table: for every code its arguments, result and state rules.
// The entry checks a call against this one table before it runs anything.
#pragma once

#include <cstdint>

namespace twl {

// Argument kinds, in call order (a string of these letters per operation):
// 'w' 16-bit number, 'l' 32-bit number, 'k' key descriptor, 't' text.
// Result kinds.
enum Result : uint8_t { RES_NONE, RES_NUMBER, RES_TEXT };

// Post-actions after success.
enum : uint8_t { POST_NOTIFY = 1, POST_FREE = 2, POST_LASTOP = 4 };

struct OpRule {
    uint16_t code = 0;
    const char* name = nullptr; // null: not an operation (error 80)
    const char* args = "";
    Result result = RES_NONE;
    uint16_t needs = 0, refuses = 0, sets = 0, clears = 0, clearsOnFail = 0;
    uint8_t post = 0;
    bool noChecks = false; // Probe
};

// The rule of `code`, or null for codes that are not operations.
const OpRule* opRule(unsigned code);

} // namespace twl

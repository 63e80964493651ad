// What the dBase III export copies: each source file, its export file, and
// how one export record is filled from the source record in its buffer.
#pragma once

#include "twl/tarnwell.h"

#include <span>

namespace vel::maintenance {

struct ExportStep {
    const char* status; // shown while the file is copied
    FileBlock* source;  // an engine file
    FileBlock* target;  // its dBase III file
    void (*fill)();     // target buffer from the source buffer
};

// The seven steps, in their order.
std::span<const ExportStep> exportSteps();

} // namespace vel::maintenance

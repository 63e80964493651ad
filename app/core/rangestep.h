// The range stepper: divides a numeric key range into 100 scroll positions
// for the by-name browse. One stepper for the program; a caller walks its 100
// positions in one go.
#pragma once

#include <cstdint>

namespace vel {

// Keeps low and high, sets the step to (high - low) / 99 and the counter to 0.
void RangeStepInit(double low, double high);

// The value at the current counter (0 gives low, 99 gives high, n gives
// low + n * step), then advances the counter.
double RangeStepNext();

} // namespace vel

/*
 * Hands out evenly spaced values, one per call, from shared state that RangeStepInit must set
 * first.
 */
#include "core/rangestep.h"

namespace vel {

namespace {
double stepLow = 0;
double stepHigh = 0;
double stepSize = 0;
int32_t stepCounter = 0;
} // namespace

void RangeStepInit(double low, double high) {
    stepLow = low;
    stepHigh = high;
    // 100 positions have 99 gaps: 0 to 198 gives a step of 2.
    stepSize = (high - low) / 99;
    stepCounter = 0;
}

double RangeStepNext() {
    int32_t n = stepCounter++;
    if (n == 0) return stepLow;
    if (n == 99) return stepHigh; // exact, whatever rounding the step carries
    return stepLow + n * stepSize;
}

} // namespace vel

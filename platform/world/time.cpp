#include "platform/world/time.h"

namespace th {

int FixedStepper::advance(float clampedDt) {
    accumulator_ += clampedDt;
    // A small tolerance, so that a 0.02 s frame is one step despite float rounding.
    const double eps = 1e-6;
    int steps = 0;
    while (accumulator_ + eps >= fixedDelta && steps < maxSteps) {
        accumulator_ -= fixedDelta;
        ++steps;
    }
    if (steps == maxSteps && accumulator_ >= fixedDelta) accumulator_ = 0.0;
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    return steps;
}

}  // namespace th

#include "platform/world/time.h"

#include <cmath>

namespace th {

namespace {

// A small tolerance, so that a 0.02 s frame is one step despite float rounding.
constexpr double kEps = 1e-6;

}  // namespace

int FixedStepper::maxSteps() const {
    if (!(fixedDelta > 0.0f)) return 0;
    return static_cast<int>(std::floor(maxDelta / fixedDelta + kEps)) + 1;
}

int FixedStepper::advance(float dt) {
    accumulator_ += clamp(dt);
    const int cap = maxSteps();
    int steps = 0;
    // The cap only binds when fixedDelta shrank between frames; the rest then runs later.
    while (accumulator_ + kEps >= fixedDelta && steps < cap) {
        accumulator_ -= fixedDelta;
        ++steps;
    }
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    return steps;
}

}  // namespace th

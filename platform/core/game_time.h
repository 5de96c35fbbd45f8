// Game time as the frame loop keeps it: what components, delayed calls and tweens read.
#pragma once

#include <cstdint>

namespace th {

struct Time {
    float deltaTime = 0.0f;        // this frame's (clamped) duration
    float fixedDeltaTime = 0.02f;  // the physics step's length
    double time = 0.0;             // game time at the start of this frame
    double fixedTime = 0.0;        // game time of the current or last fixed step
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace th

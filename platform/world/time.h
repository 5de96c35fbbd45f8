// Game time and the fixed-step accumulator.
#pragma once

#include <chrono>
#include <cstdint>

namespace th {

struct Time {
    float deltaTime = 0.0f;          // this frame's (clamped) duration
    float fixedDeltaTime = 0.02f;    // the physics step's length
    double time = 0.0;               // game time at the start of this frame
    double fixedTime = 0.0;          // game time of the current or last fixed step
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// Frame delta in, number of fixed steps out. The delta is clamped first, so that a phone resuming
// after minutes in the background does not run thousands of steps; at most maxSteps run per frame
// and any further backlog is dropped.
class FixedStepper {
public:
    float fixedDelta = 0.02f;
    float maxDelta = 1.0f / 3.0f;
    int maxSteps = 10;

    float clamp(float dt) const { return dt < 0.0f ? 0.0f : (dt > maxDelta ? maxDelta : dt); }
    int advance(float clampedDt);
    float backlog() const { return static_cast<float>(accumulator_); }
    void reset() { accumulator_ = 0.0; }

private:
    double accumulator_ = 0.0;
};

// Source of "now" for the window's loop: real time in the window, simulated time headless.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0;  // seconds
};

class RealClock : public Clock {
public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

class SimClock : public Clock {
public:
    double now() override { return t; }
    void advance(double seconds) { t += seconds; }
    double t = 0.0;
};

}  // namespace th

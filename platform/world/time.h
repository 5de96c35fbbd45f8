// The fixed-step accumulator and the clocks that feed the frame loop (game time: core/game_time.h).
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/game_time.h"

namespace th {

// Frame delta in, number of fixed steps out. The delta is clamped to maxDelta first, so that no
// frame runs thousands of steps: a window or page on the frame clock (frame_clock.h) never asks
// for that long a frame, as it turns a gap into a nominal one, but a headless run, a replay or a
// driver request chooses its own. The clamped time is then all given to the physics, as it is to
// tweens and delayed calls: the step count per frame is bounded by maxSteps(), which the clamp
// implies (any backlog is below one step, so a frame of maxDelta never needs more), and the part of
// a step left over waits for the next frame. With the defaults a frame runs at most 17 steps of
// 0.02 s.
class FixedStepper {
  public:
    float fixedDelta = 0.02f;
    float maxDelta = 1.0f / 3.0f;

    float clamp(float dt) const { return dt < 0.0f ? 0.0f : (dt > maxDelta ? maxDelta : dt); }
    // The most steps one frame can run: a full maxDelta on top of a backlog just short of a step.
    int maxSteps() const;
    // Clamps dt and returns the steps due.
    int advance(float dt);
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
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class SimClock : public Clock {
  public:
    double now() override { return t; }
    void advance(double seconds) { t += seconds; }
    double t = 0.0;
};

}  // namespace th

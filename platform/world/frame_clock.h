// The game's frame delta from a host's wall clock and its app events, the same for the window and
// the page. A frame lasts the wall time since the one before. After a gap (a longer delta: a
// stall, the window dragged; a return from the background; focus regained) it lasts one nominal
// frame instead, so that nothing jumps. In the background the game is suspended, as a phone
// suspends it: one frame tells the components, then none runs until the return.
#pragma once

#include <vector>

#include "platform/input/input.h"

namespace th {

class FrameClock {
  public:
    static constexpr float kNominalDelta = 1.0f / 60.0f;
    // Below the world's own clamp (WorldOptions::maxDeltaTime), which then binds only for hosts
    // that choose their frames' lengths themselves (headless runs, replays, driver requests).
    static constexpr double kMaxGap = 0.25;

    // `fixed`: every frame is nominal, so that what it shows does not depend on the machine's
    // speed (a screenshot).
    explicit FrameClock(bool fixed = false) : fixed_(fixed) {}

    // The events polled for the next frame, before it runs.
    void observe(const std::vector<InputEvent>& events);
    // Whether the next frame runs: not in the background, once the frame that told it has run,
    // nor while held.
    bool runs() const { return !held_ && (!background_ || entering_); }
    // Held, no frame runs and the game's time stands still (the page while its GL context is
    // gone: nothing of the level can be seen); the first frame after it is nominal.
    void hold(bool held);
    // Whether the game is in the background: a frame that runs then is not drawn.
    bool background() const { return background_; }
    // The length of the frame that starts at wall time `now` (seconds); once per frame run.
    float delta(double now);
    // Wall seconds from the previous frame's start to this one's (0 for the first frame).
    double interval() const { return interval_; }

  private:
    bool fixed_;
    bool background_ = false, entering_ = false, held_ = false;
    bool gap_ = true;  // the first frame has no wall time of its own
    bool started_ = false;
    double last_ = 0.0, interval_ = 0.0;
};

}  // namespace th

/*
 * Gathers reasons to distrust the wall time between frames until delta() uses them up; observe()
 * must come first, then runs(), as delta() ends the one frame let through on entering the
 * background.
 */
#include "platform/world/frame_clock.h"

namespace th {

void FrameClock::observe(const std::vector<InputEvent>& events) {
    entering_ = false;
    for (const InputEvent& e : events) {
        using K = InputEvent::Kind;
        if (e.kind == K::Background) background_ = entering_ = true;
        if (e.kind == K::Foreground) background_ = false;
        if (e.kind == K::Background || e.kind == K::Foreground || e.kind == K::FocusGained)
            gap_ = true;
    }
}

void FrameClock::hold(bool held) {
    if (held_ && !held) gap_ = true;
    held_ = held;
}

float FrameClock::delta(double now) {
    interval_ = started_ ? now - last_ : 0.0;
    started_ = true;
    last_ = now;
    const bool gap = gap_ || interval_ <= 0.0 || interval_ > kMaxGap;
    gap_ = false;
    entering_ = false;
    // A 0.3 s stall yields 1/60 s, yet interval() still reports 0.3.
    return fixed_ || gap ? kNominalDelta : static_cast<float>(interval_);
}

}  // namespace th

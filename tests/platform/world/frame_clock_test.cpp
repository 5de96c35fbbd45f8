#include "platform/world/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/world/world.h"

using namespace th;

namespace {

using K = InputEvent::Kind;
constexpr float kNominal = FrameClock::kNominalDelta;

std::vector<InputEvent> events(std::initializer_list<K> kinds) {
    std::vector<InputEvent> out;
    for (K k : kinds) {
        InputEvent e;
        e.kind = k;
        out.push_back(e);
    }
    return out;
}

// One frame of a host's loop: the events polled, then (when it runs) the delta at `now`.
struct Step {
    double now;
    std::vector<InputEvent> polled;
    bool runs;
    float delta;  // when it runs
    bool drawn;   // when it runs
};

void play(FrameClock& clock, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        clock.observe(s.polled);
        ASSERT_EQ(clock.runs(), s.runs);
        if (!s.runs) continue;
        EXPECT_FLOAT_EQ(clock.delta(s.now), s.delta);
        EXPECT_EQ(!clock.background(), s.drawn);
    }
}

}  // namespace

TEST(FrameClock, FramesLastTheirWallTimeExceptAfterAGap) {
    FrameClock clock;
    play(clock, {{10.0, {}, true, kNominal, true},  // the first frame has no wall time of its own
                 {10.02, {}, true, 0.02f, true},
                 {10.07, {}, true, 0.05f, true},
                 {10.07, {}, true, kNominal, true},  // the same instant again
                 {10.40, {}, true, kNominal, true},  // a stall
                 {10.60, {}, true, 0.2f, true},
                 {10.65, events({K::FocusGained}), true, kNominal, true},
                 {10.66, events({K::FocusLost}), true, 0.01f, true}});
    EXPECT_NEAR(clock.interval(), 0.01, 1e-9);
    // The world would cut a longer frame short, where the clock means it to be a gap.
    EXPECT_LT(FrameClock::kMaxGap, WorldOptions().maxDeltaTime);
}

TEST(FrameClock, TheBackgroundRunsOneUndrawnFrameThenNoneUntilTheReturn) {
    FrameClock clock;
    play(clock, {{1.0, {}, true, kNominal, true},
                 {1.02, {}, true, 0.02f, true},
                 {1.04, events({K::FocusLost, K::Background}), true, kNominal, false},
                 {1.06, {}, false, 0, false},
                 {600.0, {}, false, 0, false},
                 {900.0, events({K::Foreground, K::FocusGained}), true, kNominal, true},
                 {900.01, {}, true, 0.01f, true}});
}

TEST(FrameClock, AFixedClockRunsNominalFramesWhateverTheWallTime) {
    FrameClock clock(true);
    play(clock, {{0.0, {}, true, kNominal, true},
                 {0.001, {}, true, kNominal, true},
                 {5.0, {}, true, kNominal, true}});
}

TEST(FrameClock, AHeldClockRunsNoFrameAndResumesWithANominalOne) {
    FrameClock clock;
    play(clock, {{1.0, {}, true, kNominal, true}, {1.02, {}, true, 0.02f, true}});
    clock.hold(true);
    play(clock, {{1.04, {}, false, 0, false}, {1.2, {}, false, 0, false}});
    clock.hold(false);
    play(clock, {{1.21, {}, true, kNominal, true}, {1.22, {}, true, 0.01f, true}});
    // Held in the background, the return waits for both.
    clock.hold(true);
    play(clock, {{2.0, events({K::Background}), false, 0, false},
                 {3.0, events({K::Foreground}), false, 0, false}});
    clock.hold(false);
    play(clock, {{3.5, {}, true, kNominal, true}});
}

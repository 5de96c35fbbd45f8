// The page's drawing resolution against the frame time it measures, at 60 frames a second.
#include "platform/web/render_scale.h"

#include <gtest/gtest.h>

namespace th {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Over the budget by so little that the scale goes down one step.
constexpr double kJustTooSlow = kFrame * RenderScale::kOverBudget * 1.1;

// `runs` judgements of frames drawn back to back, each `interval` long; the clock is `now`.
bool feed(RenderScale& s, double interval, int runs, double& now) {
    bool changed = false;
    for (int i = 0; i < runs * RenderScale::kRun; ++i) {
        now += interval;
        changed |= s.drawn(interval, true, kFrame, now);
    }
    return changed;
}

// A run just over the budget lowers the scale a step; one far over it goes at once to where it
// would have fitted (its time goes with the pixels), never below the floor.
TEST(RenderScale, SlowDrawingLowersTheScaleToWhereTheRunFitsDownToTheFloor) {
    struct Case {
        double interval;  // of each frame in the run
        float scale;      // after it
    };
    const double budget = kFrame * RenderScale::kOverBudget;
    const Case cases[] = {
        {kFrame, 1.0f},
        {kJustTooSlow, RenderScale::kStep},
        {budget * 2.0, 0.70710678f},
        {budget * 5.0, RenderScale::kMin},
    };
    for (const Case& c : cases) {
        RenderScale s;
        double now = 0.0;
        EXPECT_EQ(feed(s, c.interval, 1, now), c.scale != 1.0f) << c.interval;
        EXPECT_NEAR(s.scale(), c.scale, 1e-4) << c.interval;
    }
    RenderScale s;
    double now = 0.0;
    feed(s, kJustTooSlow, 20, now);
    EXPECT_FLOAT_EQ(s.scale(), RenderScale::kMin) << "step by step to the floor";
}

TEST(RenderScale, FramesThatAreNotBackToBackOrAreGapsAreNotJudged) {
    RenderScale s;
    for (int i = 0; i < 5 * RenderScale::kRun; ++i) {
        EXPECT_FALSE(s.drawn(0.1, false, kFrame, i * 0.1));  // an unchanged frame came between
        EXPECT_FALSE(s.drawn(2.0, true, kFrame, i * 0.1));   // a stall, a return
    }
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

TEST(RenderScale, AStepUpThatProvesTooMuchIsTakenBackAndTriedLaterEachTime) {
    RenderScale s;
    double now = 0.0;
    feed(s, kJustTooSlow, 1, now);
    const float low = s.scale();
    // Fast at the lower scale: no step up before the wait is over, then one.
    feed(s, kFrame, 1, now);
    EXPECT_FLOAT_EQ(s.scale(), low);
    now += RenderScale::kFirstWait;
    EXPECT_TRUE(feed(s, kFrame, 1, now));
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    // Too slow up there: back down, and the next try waits twice as long.
    EXPECT_TRUE(feed(s, kJustTooSlow, 1, now));
    EXPECT_FLOAT_EQ(s.scale(), low);
    now += RenderScale::kFirstWait * 1.5;
    EXPECT_FALSE(feed(s, kFrame, 1, now));
    now += RenderScale::kFirstWait;
    EXPECT_TRUE(feed(s, kFrame, 1, now));
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

}  // namespace
}  // namespace th

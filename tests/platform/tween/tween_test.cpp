/*
 * Steps a TweenService by hand with chosen time steps and compares the scene objects with values
 * worked out from easing, loops and delays. A tween is created through the service, configured by
 * chained calls, and first writes to its target in an update, not when it is created. Much of the
 * checking concerns order: tweens run in creation order within an update, and callbacks may start
 * or kill others in the middle of it. Handles are tested after their tween has ended, and
 * activeCount shows whether everything was released. The closing tests run the service inside a
 * World, including its shutdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/tween/tween_service.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr float kEps = 1e-4f;

// Compares each component by itself, so a failure names the axis that is off.
void expectNear(Vec3 actual, Vec3 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class TweenTest : public ::testing::Test {
  protected:
    // The order of these members matters: the service is built from the scene and the log, and
    // being declared after them it is also destroyed before them.
    Scene scene;
    Log log;
    TweenService tweens{scene, log};
    ObjectRef obj = scene.create("obj");

    // Runs updates of `dt` until `seconds` have passed.
    void run(float seconds, float dt = 1.0f / 64.0f) {
        // The small slack keeps rounding in the summed time from adding an extra step. With the
        // default step, which is exact in binary, half a second is 32 updates.
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt) tweens.update(dt);
    }
};

// The ends are compared exactly, because a finished tween must land on its target without error.
// The middle tells the curves apart: InQuad gives 0.5 * 0.5 = 0.25, while the Back curves leave
// the range, below 0 or above 1.
TEST(TweenEase, ValuesAtStartMiddleEnd) {
    struct Case {
        Ease ease;
        float half;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},  {Ease::InSine, 0.292893f},   {Ease::OutSine, 0.707107f},
        {Ease::InOutSine, 0.5f},  {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f}, {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_EQ(easeValue(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(easeValue(c.ease, 0.5f), c.half, 1e-5f);
        EXPECT_EQ(easeValue(c.ease, 1.0f), 1.0f);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    tweens.moveX(obj, 1.0f, 1.0f);
    tweens.update(0.5f);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75; a linear default would give 0.5.
    EXPECT_NEAR(obj->position().x, 0.75f, kEps);
}

TEST_F(TweenTest, DurationZeroCompletesAtNextUpdate) {
    int done = 0;
    Tween t = tweens.scale(obj, Vec3(3.0f), 0.0f).onComplete([&] { ++done; });
    // Even with no duration, creating the tween changes nothing and calls nothing; both wait for
    // an update.
    EXPECT_EQ(obj->localScale(), Vec3(1.0f));
    EXPECT_EQ(done, 0);
    // A step of zero seconds is enough to finish it.
    tweens.update(0.0f);
    EXPECT_EQ(obj->localScale(), Vec3(3.0f));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(tweens.activeCount(), 0u);
    tweens.update(0.1f);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, StartIsReadAtFirstUpdateAfterDelay) {
    tweens.moveX(obj, 10.0f, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    obj->setPosition(Vec3(2.0f, 0.0f, 0.0f));
    tweens.update(0.25f);
    EXPECT_EQ(obj->position().x, 2.0f);
    obj->setPosition(Vec3(6.0f, 0.0f, 0.0f));  // moved during the delay: the tween starts from here
    tweens.update(0.5f);                       // 0.25 s past the delay
    // A quarter of the way from 6 to 10 is 7. Had the start been read at creation or at the first
    // update, the result would be different.
    EXPECT_NEAR(obj->position().x, 7.0f, kEps);
}

// Contrasts a plain kill, which leaves the value where it was and stays silent, with a completing
// kill, which jumps to the end and runs the callback. The callbacks add 1, 10 and 100, so the sum
// shows which of them ran.
TEST_F(TweenTest, KillRunsCallbackOnlyWhenCompleting) {
    ObjectRef other = scene.create("other");
    int done = 0;
    Tween a = tweens.scale(obj, Vec3(2.0f), 1.0f).onComplete([&] { ++done; });
    tweens.scale(other, Vec3(4.0f), 1.0f).onComplete([&] { done += 10; });
    tweens.scale(other, Vec3(5.0f), 1.0f).setLoops(-1).onComplete([&] { done += 100; });
    tweens.update(0.1f);
    a.kill();
    EXPECT_FALSE(a.isActive());
    const Vec3 left = obj->localScale();
    EXPECT_EQ(tweens.kill(other, true), 2);
    // 10 + 100: the tween with endless loops can be completed too, and the one killed through its
    // handle added nothing.
    EXPECT_EQ(done, 110);
    EXPECT_EQ(other->localScale(), Vec3(5.0f));  // both jumped to their end, in creation order
    tweens.update(1.0f);
    EXPECT_EQ(obj->localScale(), left);
    EXPECT_EQ(done, 110);
    EXPECT_EQ(tweens.activeCount(), 0u);
    Tween last = tweens.moveX(obj, 1.0f, 0.0f).onComplete([&] { ++done; });
    // clear drops the tween without completing it, although its zero duration would have ended it
    // at the next update.
    tweens.clear();
    tweens.update(0.1f);
    EXPECT_FALSE(last.isActive());
    EXPECT_EQ(done, 110);
}

// Pausing one target must not hold up another, and a paused tween still counts as tweening.
TEST_F(TweenTest, PauseAndPlayByTargetKeepProgress) {
    ObjectRef other = scene.create("other");
    tweens.moveX(obj, 1.0f, 1.0f).setEase(Ease::Linear);
    tweens.moveX(other, 1.0f, 1.0f).setEase(Ease::Linear);
    tweens.update(0.25f);
    EXPECT_EQ(tweens.pause(obj), 1);
    tweens.update(0.25f);
    EXPECT_NEAR(obj->position().x, 0.25f, kEps);
    EXPECT_NEAR(other->position().x, 0.5f, kEps);
    EXPECT_TRUE(tweens.isTweening(obj));
    tweens.play(obj);
    tweens.update(0.25f);
    // Continues from 0.25 to 0.5; the quarter second spent paused is not caught up.
    EXPECT_NEAR(obj->position().x, 0.5f, kEps);
}

// At 1.25 s the tween is a quarter into its second pass: Restart gives 0.25, Yoyo runs back to
// 0.75 and Incremental adds the finished pass for 1.25. At 10.5 s ten passes are done, so Yoyo
// runs forwards again at 0.5 and Incremental stands at 10.5.
TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        float at1_25, at10_5;
    };
    for (const Case& c : {Case{LoopType::Restart, 0.25f, 0.5f}, Case{LoopType::Yoyo, 0.75f, 0.5f},
                          Case{LoopType::Incremental, 1.25f, 10.5f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Each loop type gets its own scene and service, so no earlier tween or position carries
        // over.
        Scene s;
        Log log;
        TweenService ts(s, log);
        ObjectRef o = s.create("o");
        Tween t = ts.moveX(o, 1.0f, 1.0f).setEase(Ease::Linear).setLoops(-1, c.type);
        ts.update(1.25f);
        EXPECT_NEAR(o->position().x, c.at1_25, kEps);
        for (int i = 0; i < 37; ++i) ts.update(0.25f);  // 10.5 s in all
        EXPECT_NEAR(o->position().x, c.at10_5, kEps);
        // The number of passes this amounts to fits no integer type, and converting such a float
        // to an integer is undefined in C++. The position must stay finite and the endless tween
        // active.
        ts.update(1e30f);  // absurd, but not undefined
        EXPECT_TRUE(std::isfinite(o->position().x));
        EXPECT_TRUE(t.isActive());
    }
}

// The callback belongs to the whole tween, not to a pass: it is still silent at 2.9 s, after two
// passes, and runs once when 3 s are reached.
TEST_F(TweenTest, FiniteLoopsEndOnTheLastLoopsEnd) {
    int done = 0;
    tweens.moveX(obj, 1.0f, 1.0f).setLoops(3, LoopType::Yoyo).onComplete([&] { ++done; });
    run(2.9f, 0.1f);
    EXPECT_EQ(done, 0);
    run(0.2f, 0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(obj->position().x, 1.0f);  // three yoyo loops end at the end value
}

// A full turn ends in the orientation it began with, so blending only between the first and last
// orientation would show no movement. The test therefore follows the forward direction step by
// step.
TEST_F(TweenTest, RelativeFullTurnSpinsSeamlessly) {
    obj->setLocalEulerAngles(Vec3(0.0f, 30.0f, 0.0f));
    tweens.localRotate(obj, Vec3(0.0f, 360.0f, 0.0f), 1.0f)
        .setRelative()
        .setEase(Ease::Linear)
        .setLoops(-1);
    // Every step turns by the same angle, across half a turn and across the loop boundary.
    Vec3 previous = obj->forward();
    bool passedHalf = false;
    for (int i = 0; i < 80; ++i) {
        tweens.update(1.0f / 64.0f);
        const Vec3 f = obj->forward();
        // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the
        // clamp. Each step should be 360 / 64 = 5.625 degrees.
        EXPECT_NEAR(glm::degrees(std::acos(glm::clamp(glm::dot(f, previous), -1.0f, 1.0f))),
                    360.0f / 64.0f, 0.05f);
        EXPECT_GT(glm::cross(previous, f).y, 0.0f);  // always the same way round
        const float yaw = obj->localEulerAngles().y;
        // Half a turn from the starting 30 degrees is 210, reached after 32 steps; seeing it rules
        // out a tween that turns back halfway.
        passedHalf = passedHalf || (yaw > 200.0f && yaw < 220.0f);
        previous = f;
        // The 64th step completes exactly one second, so the yaw is back at 30 degrees; the steps
        // after it belong to the second loop.
        if (i == 63) expectNear(obj->localEulerAngles(), Vec3(0.0f, 30.0f, 0.0f), 0.01f);
    }
    EXPECT_TRUE(passedHalf);
}

TEST_F(TweenTest, PunchSwingsBothWaysAndEndsExactlyAtStart) {
    obj->setLocalScale(Vec3(2.0f));
    int done = 0;
    tweens.punchScale(obj, Vec3(1.0f, 0.0f, 0.0f), 0.5f, 4, 0.5f)
        .setEase(Ease::Linear)
        .onComplete([&] { ++done; });
    float high = 2.0f, low = 2.0f;
    // 0.5 / 0.013 is about 38.5, so the punch ends in the 39th step, and the limit of 40 only
    // stops a tween that never finishes.
    for (int i = 0; i < 40 && done == 0; ++i) {
        tweens.update(0.013f);  // does not divide the duration
        high = std::max(high, obj->localScale().x);
        low = std::min(low, obj->localScale().x);
        // The punch has no y part, so y must keep its exact value throughout.
        EXPECT_EQ(obj->localScale().y, 2.0f);
    }
    EXPECT_EQ(done, 1);
    EXPECT_GT(high, 2.6f);
    EXPECT_LT(low, 1.8f);
    // A punch of 1 with elasticity 0.5 may swing back by at most 0.5, so x stays above 1.5.
    EXPECT_GT(low, 2.0f - 0.5f - kEps);  // elasticity bounds the swing below
    // Compared without tolerance: the last update must restore the start itself, not the remainder
    // of a fading swing.
    EXPECT_EQ(obj->localScale(), Vec3(2.0f));
}

// The waypoints are world positions although the object has a parent at x = 5, and the first leg
// runs from where the object stands to the first point. Four units in four seconds make one unit
// per second, so the time is also the distance travelled.
TEST_F(TweenTest, PathRunsThroughWaypointsAtConstantSpeedFacingAlong) {
    ObjectRef parent = scene.create("parent");
    parent->setPosition(Vec3(5.0f, 0.0f, 0.0f));
    obj->setParent(parent, false);                                       // world (5, 0, 0)
    const std::vector<Vec3> points = {{5, 0, 1}, {6, 0, 1}, {6, 0, 3}};  // lengths 1, 1, 2
    tweens.path(obj, points, 4.0f, PathOrient::Full3D).setEase(Ease::Linear);
    // At 1.5 s the object is half a unit into the second leg, at (5.5, 0, 1). Exactly on a
    // waypoint it still faces along the leg it arrived by, as at 1 s and 2 s.
    const std::pair<Vec3, Vec3> expected[] = {
        {{5, 0, 0.5f}, {0, 0, 1}}, {{5, 0, 1}, {0, 0, 1}}, {{5.5f, 0, 1}, {1, 0, 0}},
        {{6, 0, 1}, {1, 0, 0}},    {{6, 0, 2}, {0, 0, 1}}, {{6, 0, 3}, {0, 0, 1}},
    };
    const float at[] = {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    float now = 0.0f;
    for (size_t i = 0; i < std::size(at); ++i) {
        SCOPED_TRACE(at[i]);
        // update takes a step, not a time, so the difference to the previous sample is passed.
        tweens.update(at[i] - now);
        now = at[i];
        expectNear(obj->position(), expected[i].first);
        expectNear(obj->forward(), expected[i].second);
        expectNear(obj->up(), kWorldUp);
    }
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, OneAxisMoveLeavesOtherAxesToOthers) {
    tweens.moveY(obj, 4.0f, 1.0f).setEase(Ease::Linear);
    for (int i = 1; i <= 4; ++i) {
        // Other code moves x and z while the tween runs. A tween that wrote back a whole stored
        // position would undo this; only y may be its own, rising by 4 * 0.25 = 1 per step.
        obj->setPosition(Vec3(static_cast<float>(i), obj->position().y, -1.0f));
        tweens.update(0.25f);
        expectNear(obj->position(), Vec3(static_cast<float>(i), static_cast<float>(i), -1.0f));
    }
}

TEST_F(TweenTest, MoveAndRotateReachWorldValuesUnderAParent) {
    ObjectRef parent = scene.create("parent");
    parent->setPosition(Vec3(1.0f, 2.0f, 3.0f));
    // The parent is shifted, turned and scaled, so a world goal mistaken for a local one would end
    // somewhere else.
    parent->setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    parent->setLocalScale(Vec3(2.0f));
    obj->setParent(parent, false);
    const Quat goal = eulerToQuat(Vec3(10.0f, 20.0f, 30.0f));
    tweens.move(obj, Vec3(-4.0f, 0.0f, 7.0f), 0.5f);
    tweens.rotate(obj, goal, 0.5f);
    run(0.5f);
    expectNear(obj->position(), Vec3(-4.0f, 0.0f, 7.0f));
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(obj->rotation(), goal)), 1.0f, kEps);
}

// The sequence lasts 1.25 s: move and scale share 0 to 0.5, the interval runs to 0.75, and the
// second move fills the rest.
TEST_F(TweenTest, SequenceRunsItemsInOrderAtTheirTimes) {
    std::vector<std::pair<std::string, float>> log;
    float now = 0.0f;
    auto note = [&](const char* what) {
        // The label is captured by value because it is a parameter of the outer lambda and gone
        // when the callback runs; the list and the clock outlive the callbacks and are captured by
        // reference.
        return [&log, &now, what] { log.emplace_back(what, now); };
    };
    Sequence seq = tweens.sequence();
    seq.appendCallback(note("first"))
        .append(tweens.moveX(obj, 1.0f, 0.5f).setEase(Ease::Linear).onComplete(note("move")))
        .join(tweens.scale(obj, Vec3(2.0f), 0.5f).setEase(Ease::Linear))
        .appendInterval(0.25f)
        .appendCallback(note("after interval"))
        .append(tweens.moveX(obj, 3.0f, 0.5f).setEase(Ease::Linear));
    seq.onComplete(note("done"));
    const float dt = 1.0f / 64.0f;
    for (int i = 0; i < 100; ++i) {
        // The clock advances before the update, so a callback records the end of the step it ran
        // in. That is why the callback at time 0 is expected at one step.
        now += dt;
        tweens.update(dt);
        if (i == 15) {  // 0.25 s: both joined tweens half way
            EXPECT_NEAR(obj->position().x, 0.5f, kEps);
            EXPECT_NEAR(obj->localScale().x, 1.5f, kEps);
        }
        if (i == 55) {  // 0.875 s: the last move a quarter of the way from 1 to 3
            EXPECT_NEAR(obj->position().x, 1.5f, kEps);
        }
    }
    const std::vector<std::pair<std::string, float>> expected = {
        {"first", dt}, {"move", 0.5f}, {"after interval", 0.75f}, {"done", 1.25f}};
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].first, expected[i].first);
        EXPECT_NEAR(log[i].second, expected[i].second, 1e-3f) << log[i].first;
    }
    EXPECT_EQ(obj->position().x, 3.0f);
    // The members have to be released along with the sequence that held them.
    EXPECT_EQ(tweens.activeCount(), 0u);
}

// One pass takes 1 s: the move, then the scale, then the callback. The second pass has to put the
// members back to their starts before running them again.
TEST_F(TweenTest, SequenceLoopRestartsItsMembers) {
    int calls = 0;
    Sequence seq = tweens.sequence();
    seq.append(tweens.moveX(obj, 1.0f, 0.5f).setEase(Ease::Linear))
        .append(tweens.scale(obj, Vec3(3.0f), 0.5f).setEase(Ease::Linear))
        .appendCallback([&] { ++calls; })
        .setLoops(2);
    tweens.update(0.75f);
    tweens.update(0.5f);  // 0.25 s into the second pass: first member half way again, scale back
    EXPECT_NEAR(obj->position().x, 0.5f, kEps);
    // The scale reached 3 in the first pass and its turn in the second has not come, so it must
    // read 1 again.
    EXPECT_NEAR(obj->localScale().x, 1.0f, kEps);
    EXPECT_EQ(calls, 1);
    run(1.0f);
    EXPECT_EQ(calls, 2);
    // 0.75 + 0.5 + 1 = 2.25 s, past the end of both passes.
    EXPECT_FALSE(seq.isActive());
}

// The two callbacks sit at the ends of a half-second pass, so each turn meets its callback once
// rather than once for either pass it joins: a at 0, b at 0.5, a at 1 and b at 1.5, where the
// third pass ends.
TEST_F(TweenTest, YoyoSequenceFiresEachCallbackOncePerPass) {
    std::vector<std::string> log;
    Sequence seq = tweens.sequence();
    seq.appendCallback([&] { log.push_back("a"); })
        .append(tweens.moveX(obj, 1.0f, 0.5f).setEase(Ease::Linear))
        .appendCallback([&] { log.push_back("b"); })
        .setLoops(3, LoopType::Yoyo)
        .onComplete([&] { log.push_back("done"); });
    const float dt = 1.0f / 64.0f;
    for (int i = 1; i <= 100; ++i) {
        tweens.update(dt);
        if (i == 56) {
            // The second pass is 0.375 s old, three quarters of the way back from 1.
            EXPECT_NEAR(obj->position().x, 0.25f, kEps);  // 0.875 s: on the way back
        } else if (i == 80) {
            EXPECT_NEAR(obj->position().x, 0.5f, kEps);  // 1.25 s: forwards again
        }
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b", "done"}));
    EXPECT_EQ(obj->position().x, 1.0f);
}

TEST_F(TweenTest, SequenceKillEndsMembersAndFreesEachSlotOnce) {
    int calls = 0, done = 0;
    Tween early = tweens.moveX(obj, 1.0f, 0.5f);  // made before its sequence
    Sequence a = tweens.sequence();
    // The existing tween is taken into the sequence through its handle and from then on ends with
    // it, as the check on that handle shows.
    a.append(early).appendCallback([&] { ++calls; }).append(tweens.scale(obj, Vec3(2.0f), 0.5f));
    a.onComplete([&] { ++done; });
    // A paused sequence gains a member in a callback and is killed there, while that member still
    // waits for its first update.
    Sequence b;
    // A timer without a setter: after its delay of 0.15 s it ends in the second update of 0.1 s.
    // The callback captures the sequence variable by reference, so it sees the sequence assigned
    // to it further down.
    tweens.floatTo(0.0f, 1.0f, 0.0f, nullptr).setDelay(0.15f).onComplete([&] {
        b.append(tweens.moveZ(obj, 5.0f, 1.0f));
        b.kill();
    });
    b = tweens.sequence();
    b.pause();
    tweens.update(0.1f);
    tweens.update(0.1f);
    EXPECT_FALSE(b.isActive());
    // After 0.2 s the sequence is still in its first member. Completing it must bring every member
    // to its end and run the pending callback once, as well as its own completion callback.
    a.kill(true);
    EXPECT_EQ(obj->position().x, 1.0f);
    EXPECT_EQ(obj->localScale(), Vec3(2.0f));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(early.isActive());
    EXPECT_EQ(tweens.activeCount(), 0u);
    tweens.update(0.1f);
    tweens.update(0.1f);
    // Freed slots come back once each: every new tween has its own and runs once per update.
    std::vector<std::pair<Tween, ObjectRef>> fresh;
    // A slot released twice would be handed to two of these tweens, and one object would then
    // stand still or move twice as far as 0.25.
    for (int i = 0; i < 6; ++i) {
        ObjectRef o = scene.create("o");
        fresh.emplace_back(tweens.moveY(o, 1.0f, 1.0f).setEase(Ease::Linear), o);
    }
    tweens.update(0.25f);
    for (const auto& [t, o] : fresh) {
        EXPECT_TRUE(t.isActive());
        EXPECT_NEAR(o->position().y, 0.25f, kEps);
    }
}

// Neither a completion callback nor another value may come from a tween whose target or owner is
// gone. A floatTo has no target, so it is tied to its owner instead.
TEST_F(TweenTest, DestroyedTargetOrOwnerEndsSilently) {
    ObjectRef owner = scene.create("owner");
    ObjectRef later = scene.create("later");
    int done = 0, values = 0;
    tweens.scale(obj, Vec3(2.0f), 1.0f).onComplete([&] { ++done; });
    tweens
        .floatTo(
            0.0f, 1.0f, 1.0f, [&](float) { ++values; }, owner)
        .onComplete([&] { ++done; });
    Tween late = tweens.moveX(later, 1.0f, 1.0f).onComplete([&] { ++done; });
    tweens.update(0.1f);
    EXPECT_EQ(values, 1);
    scene.destroy(owner);
    scene.destroy(later);
    // Carries out the two requested removals, so those objects are really gone, while the next one
    // has only been asked for.
    scene.endOfFrame();
    scene.destroy(obj);  // a request is enough
    late.kill(true);     // completing needs the target
    // Longer than any of the durations, so a tween that had survived would complete now and be
    // counted.
    tweens.update(2.0f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    ObjectRef other = scene.create("other");
    // Declared before it is assigned so that the setter can reach its own tween's handle by
    // reference.
    Tween self;
    int values = 0;
    self = tweens.floatTo(0.0f, 1.0f, 1.0f, [&](float) {
        ++values;
        self.kill();
    });
    Tween victim;
    tweens.moveY(obj, 1.0f, 1.0f);  // killed by target from the callback, after it wrote
    tweens.scale(obj, Vec3(2.0f), 0.0f).onComplete([&] {
        victim.kill();
        tweens.kill(obj);
        tweens.moveZ(obj, 1.0f, 1.0f).setEase(Ease::Linear);  // starts at the next update
    });
    // Created after the tween whose callback kills it, so in the same update its turn has not come
    // yet.
    victim = tweens.moveX(other, 5.0f, 1.0f);  // later in order: killed before it writes
    tweens.update(0.5f);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(obj->localScale(), Vec3(2.0f));
    EXPECT_EQ(other->position().x, 0.0f);
    // The move wrote OutQuad's 0.75 before it was killed, and a plain kill leaves that value in
    // place.
    EXPECT_NEAR(obj->position().y, 0.75f, kEps);
    EXPECT_EQ(obj->position().z, 0.0f);
    // Only the z move started by the callback is left; it already counts as active although it has
    // written nothing.
    EXPECT_EQ(tweens.activeCount(), 1u);
    tweens.update(0.5f);
    EXPECT_NEAR(obj->position().z, 0.5f, kEps);
    EXPECT_NEAR(obj->position().y, 0.75f, kEps);
    EXPECT_EQ(values, 1);
}

TEST_F(TweenTest, KillByTargetSparesTweensItsCallbacksStart) {
    // A pulse that starts the next one when it completes.
    std::function<void()> pulse;
    // The function refers to itself by reference, so each completed punch starts another on the
    // same target.
    pulse = [&] { tweens.punchScale(obj, Vec3(0.5f), 1.0f).onComplete(pulse); };
    pulse();
    tweens.update(0.1f);
    // Counts only the pulse that existed at the call. If the kill also reached the one started by
    // the callback, each completion would create more work and it would not end.
    EXPECT_EQ(tweens.kill(obj, true), 1);
    EXPECT_TRUE(tweens.isTweening(obj));
    // The same from a callback during update, after another tween has ended in that update.
    ObjectRef other = scene.create("other");
    tweens.moveX(other, 1.0f, 0.0f);
    int killed = 0;
    tweens.moveY(other, 1.0f, 0.0f).onComplete([&] { killed = tweens.kill(obj, true); });
    tweens.update(0.1f);
    EXPECT_EQ(killed, 1);
    EXPECT_TRUE(tweens.isTweening(obj));
    // Both moves have ended and the old pulse was completed, which leaves only its successor.
    EXPECT_EQ(tweens.activeCount(), 1u);
}

TEST_F(TweenTest, LaterTweenOnTheSamePropertyWins) {
    tweens.scale(obj, Vec3(3.0f), 1.0f).setEase(Ease::Linear);
    tweens.scale(obj, Vec3(5.0f), 0.5f).setEase(Ease::Linear);
    tweens.update(0.25f);
    // The second read its start (1.5) after the first wrote, and wrote last.
    EXPECT_NEAR(obj->localScale().x, 3.25f, kEps);
    tweens.update(0.25f);
    EXPECT_EQ(obj->localScale().x, 5.0f);
    tweens.update(0.25f);  // the second has ended; the first writes alone
    // The first tween keeps its own start: 1 + 2 * 0.75 = 2.5, regardless of the 5 the second one
    // left behind.
    EXPECT_NEAR(obj->localScale().x, 2.5f, kEps);
}

// A handle must stop working when its tween ends, even if another tween then takes the slot. Every
// call through the old handle has to do nothing.
TEST_F(TweenTest, StaleHandleDoesNotReachTheSlotsNextTween) {
    Tween old = tweens.moveX(obj, 1.0f, 0.0f);
    tweens.update(0.0f);
    Tween fresh = tweens.moveX(obj, 2.0f, 1.0f);
    EXPECT_NE(old, fresh);
    old.kill();
    old.pause();
    old.setLoops(5).setEase(Ease::Linear);
    EXPECT_FALSE(old.isActive());
    EXPECT_TRUE(fresh.isPlaying());
    tweens.update(1.0f);
    EXPECT_EQ(obj->position().x, 2.0f);
    // Also shows that setLoops(5) did not reach the new tween, which would otherwise still be
    // running after one second.
    EXPECT_FALSE(fresh.isActive());
}

// Pulses while alive and stops its pulse when destroyed, also when the world shuts down.
class Pulse : public ComponentOf<Pulse> {
  public:
    Tween pulse;
    int pulses = 0;
    // The static local is built on the first call and shared by all later ones.
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Pulse>("Pulse");
        return t;
    }
    static void describe(TypeBuilder<Pulse>&) {}
    void start() override { next(); }
    // Starts one pulse and has its completion call this method again. The callback holds a bare
    // this pointer, so the tween must not outlive the component.
    void next() {
        ++pulses;
        pulse = world().tweens().punchScale(objectRef(), Vec3(0.2f), 0.25f, 2).onComplete([this] {
            next();
        });
    }
    // A kill without completion, so the callback does not run and start another pulse on an object
    // that is being destroyed.
    void onDestroy() override { pulse.kill(); }
};

// The world is on the heap so that reset() can destroy it inside the test while a pulse is still
// running.
TEST(TweenWorld, RunsInTheFrameLoopAndSurvivesShutdown) {
    auto world = std::make_unique<World>();
    ObjectRef o = world->scene().create("o");
    Pulse& p = o->add<Pulse>();
    world->run(1.0f, 1.0f / 64.0f);
    EXPECT_EQ(p.pulses, 5);  // one at the start, then one each quarter second
    EXPECT_TRUE(world->tweens().isTweening(o));
    world.reset();  // onDestroy reaches the tweens while the scene is cleared
}

TEST(TweenWorld, BadArgumentsAreReportedOnce) {
    World world;
    ObjectRef o = world.scene().create("o");
    TweenService& tweens = world.tweens();
    // Skips whatever the world logged while it was set up.
    const size_t cursor = world.log().cursor();
    Tween t = tweens.scale(o, Vec3(2.0f), -1.0f);
    // Two arguments are out of range here and each gets its own line, which with the bad duration
    // makes three.
    tweens.punchScale(o, Vec3(1.0f), 1.0f, 0, 3.0f);
    const std::vector<std::string> lines = world.log().since(cursor);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("scale: duration -1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("vibrato 0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("elasticity 3"), std::string::npos) << lines[2];
    tweens.update(0.0f);
    EXPECT_FALSE(t.isActive());  // the bad duration counts as 0
    // Exactly 2 although the punch acts on the same scale: it runs after the first tween, takes 2
    // as its start and adds nothing at time zero.
    EXPECT_EQ(o->localScale(), Vec3(2.0f));
}

}  // namespace
}  // namespace th

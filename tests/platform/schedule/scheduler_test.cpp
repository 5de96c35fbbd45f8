/*
 * Checks how the scheduler drives a coroutine that belongs to a component. The routine stamps the
 * world's time between its waits, and the tests step the world by hand and compare the stamps. One
 * test follows it to its end, the other destroys the owner during the first wait.
 */
#include "platform/schedule/scheduler.h"

#include <gtest/gtest.h>

#include "platform/world/world.h"

using namespace th;

namespace {

class Owner : public ComponentOf<Owner> {
public:
    std::vector<double> stamps;
    bool finished = false;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Owner>("Owner");
        return t;
    }
    static void describe(TypeBuilder<Owner>&) {}

    Routine steps() {
        stamps.push_back(world().time().time);
        co_await Wait{0.5f};
        stamps.push_back(world().time().time);
        co_await NextFrame{};
        stamps.push_back(world().time().time);
        co_await Wait{1.0f};
        stamps.push_back(world().time().time);
        finished = true;
    }
};

}  // namespace

TEST(Routine, WaitsInSecondsAndFrames) {
    World w;
    Owner& o = w.scene().create("o")->add<Owner>();
    const float dt = 0.1f;
    w.frame(dt);
    w.scheduler().start(o, o.steps());
    ASSERT_EQ(o.stamps.size(), 1u);  // runs at once up to its first wait
    // Covers the 0.5 s wait in steps of 0.1 s. Exactly two stamps may exist after it, since
    // NextFrame still holds back the third.
    w.run(0.5f, dt);
    ASSERT_EQ(o.stamps.size(), 2u);
    EXPECT_NEAR(o.stamps[1] - o.stamps[0], 0.5, 1e-6);
    w.frame(dt);
    ASSERT_EQ(o.stamps.size(), 3u);
    EXPECT_NEAR(o.stamps[2] - o.stamps[1], dt, 1e-6);
    w.run(1.0f, dt);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(w.scheduler().routineCount(), 0u);
}

TEST(Routine, EndsSilentlyWhenOwnerIsDestroyed) {
    World w;
    ObjectRef obj = w.scene().create("o");
    Owner& o = obj->add<Owner>();
    w.scheduler().start(o, o.steps());
    EXPECT_EQ(w.scheduler().routineCount(), 1u);
    w.scene().destroy(obj);
    // Runs past the 1.5 s of waits in steps(); a resume here would touch the stamps of a destroyed
    // owner.
    w.run(3.0f);
    EXPECT_EQ(w.scheduler().routineCount(), 0u);
}

// Trigger volumes: enter once, stay while overlapping, exit once, in a fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

using namespace th;
using namespace th::test;

namespace {

// Writes "<object> <moment> <other object>" for each trigger moment it hears.
class Recorder : public ComponentOf<Recorder> {
  public:
    std::vector<std::string>* out = nullptr;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Recorder>("Recorder");
        return t;
    }
    static void describe(TypeBuilder<Recorder>&) {}
    void onTriggerEnter(Collider& c) override { say("enter", c); }
    void onTriggerStay(Collider& c) override { say("stay", c); }
    void onTriggerExit(Collider& c) override { say("exit", c); }

  private:
    void say(const char* what, Collider& c) {
        out->push_back(object().name() + " " + what + " " + c.object().name());
    }
};

struct TriggerScene {
    World w;
    std::vector<std::string> events;
    ObjectRef zone;

    TriggerScene() {
        zone = w.scene().create("zone");
        auto& c = zone->add<Collider>();
        c.size = {2, 2, 2};
        c.isTrigger = true;
        listen(zone);
    }
    void listen(ObjectRef o) { o->add<Recorder>().out = &events; }
    // A box floating (no gravity) at `position`, listening too.
    ObjectRef floater(const std::string& name, Vec3 position) {
        ObjectRef o = addBox(w, name, position);
        body(o).useGravity = false;
        listen(o);
        return o;
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

}  // namespace

TEST(Triggers, PassingThroughEntersStaysAndExitsOnceWithoutColliding) {
    TriggerScene s;
    // A static collider inside the zone never reports: neither side has a body.
    ObjectRef wall = s.w.scene().create("wall");
    wall->add<Collider>().size = {0.5f, 0.5f, 0.5f};
    s.listen(wall);
    wall->setPosition({0, 0.85f, 0.85f});  // clear of the box's path
    ObjectRef b = s.floater("box", {-3, 0, 0});
    body(b).setVelocity({5, 0, 0});
    s.w.run(1.2f, kStep);
    const std::vector<std::string> e = s.take();
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e.front(), "zone enter box");
    EXPECT_EQ(e[1], "box enter zone");
    EXPECT_EQ(e[e.size() - 2], "zone exit box");
    EXPECT_EQ(e.back(), "box exit zone");
    // In between: stays only, the zone's first in each step.
    for (size_t i = 2; i + 2 < e.size(); i += 2) {
        EXPECT_EQ(e[i], "zone stay box");
        EXPECT_EQ(e[i + 1], "box stay zone");
    }
    // Overlapping while the box's span (1 unit) meets the zone's (2 units): 3 units at 5 units/s.
    EXPECT_NEAR((e.size() - 4) / 2.0 * kStep, 0.6, 0.05);
    EXPECT_NEAR(body(b).velocity().x, 5.0f, 1e-4f);
    EXPECT_GT(b->position().x, 2.0f);
}

TEST(Triggers, OneStepSendsExitsThenEntersThenStays) {
    TriggerScene s;
    ObjectRef leaving = s.floater("leaving", {-0.55f, -0.5f, 0});
    ObjectRef staying = s.floater("staying", {0.55f, -0.5f, 0});
    ObjectRef coming = s.floater("coming", {0, 10, 0});
    steps(s.w, 2);
    s.take();
    leaving->setPosition({0, -10, 0});
    coming->setPosition({0, 0.55f, 0});
    steps(s.w, 1);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"zone exit leaving", "leaving exit zone",
                                                  "zone enter coming", "coming enter zone",
                                                  "zone stay staying", "staying stay zone"}));
    (void)staying;
}

TEST(Triggers, LeavingColliderEndsItsOverlapAtOnceAndOnlyOnce) {
    struct Case {
        const char* name;
        void (*leave)(World&, ObjectRef);
        void (*back)(World&, ObjectRef);
    };
    const Case cases[] = {
        {"deactivate", [](World&, ObjectRef o) { o->setActive(false); },
         [](World&, ObjectRef o) { o->setActive(true); }},
        {"disable collider", [](World&, ObjectRef o) { o->get<Collider>()->setEnabled(false); },
         [](World&, ObjectRef o) { o->get<Collider>()->setEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        ObjectRef b = s.floater("box", {0, 0, 0});
        steps(s.w, 3);
        s.take();
        c.leave(s.w, b);
        // Heard by the zone before any further step; the leaving side hears nothing.
        EXPECT_EQ(s.take(), std::vector<std::string>{"zone exit box"});
        steps(s.w, 5);
        EXPECT_EQ(s.take(), std::vector<std::string>{});
        if (c.back) {
            c.back(s.w, b);
            steps(s.w, 1);
            EXPECT_EQ(s.take(), (std::vector<std::string>{"zone enter box", "box enter zone"}));
        }
    }
}

// A destroyed collider is gone before the next step and nobody hears an exit: neither when it
// is requested nor later.
TEST(Triggers, DestroyedColliderSendsNoExit) {
    struct Case {
        const char* name;
        void (*destroy)(TriggerScene&, ObjectRef box);
    };
    const Case cases[] = {
        {"box", [](TriggerScene& s, ObjectRef b) { s.w.scene().destroy(b); }},
        {"box collider",
         [](TriggerScene& s, ObjectRef b) { s.w.scene().destroy(*b->get<Collider>()); }},
        {"zone", [](TriggerScene& s, ObjectRef) { s.w.scene().destroy(s.zone); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        ObjectRef b = s.floater("box", {0, 0, 0});
        steps(s.w, 2);
        s.take();
        c.destroy(s, b);
        EXPECT_TRUE(s.take().empty());
        steps(s.w, 3);
        EXPECT_TRUE(s.take().empty());
    }
}

TEST(Triggers, TriggerRidingOnABodyIgnoresItsOwnBodyAndMovesWithIt) {
    TriggerScene s;
    ObjectRef b = s.floater("box", {-5, 0, 0});
    // A trigger on a child of the moving body, overlapping the body's own box and reaching
    // 2.25 ahead of its centre.
    ObjectRef sensor = s.w.scene().create("sensor", b);
    sensor->setLocalPosition({1, 0, 0});
    auto& c = sensor->add<Collider>();
    c.size = {2.5f, 0.5f, 0.5f};
    c.isTrigger = true;
    s.listen(sensor);
    body(b).setVelocity({5, 0, 0});
    steps(s.w, 15);  // box at -3.5: the sensor's front at -1.25, short of the zone (from -1)
    std::vector<std::string> e = s.take();
    EXPECT_TRUE(e.empty()) << e.front();
    steps(s.w, 5);  // box at -2.5: the sensor is in, the box (front at -2) is not
    e = s.take();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0], "zone enter sensor");
    EXPECT_EQ(e[1], "sensor enter zone");
    EXPECT_EQ(std::count(e.begin(), e.end(), "zone enter box"), 0);
}

TEST(Triggers, SleepingBodyInsideKeepsStaying) {
    TriggerScene s;
    addFloor(s.w);
    s.zone->setPosition({0, 0.5f, 0});
    ObjectRef b = addBox(s.w, "box", {0, 0.5f, 0});
    s.listen(b);
    s.w.run(3.0f, kStep);
    ASSERT_TRUE(body(b).isSleeping());
    s.take();
    steps(s.w, 3);
    EXPECT_EQ(s.take(),
              (std::vector<std::string>{"zone stay box", "box stay zone", "zone stay box",
                                        "box stay zone", "zone stay box", "box stay zone"}));
}

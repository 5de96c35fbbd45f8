// Trigger volumes: enter once, stay while overlapping, exit once, in a fixed order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// Leaving is a physics event: nothing is heard inside the request; a collider still there ends
// its overlap at the next step, once, and a destroyed one ends it without a word.
TEST(Triggers, LeavingEndsTheOverlapAtTheNextStep) {
    using Events = std::vector<std::string>;
    struct Case {
        const char* name;
        void (*leave)(TriggerScene&, ObjectRef box);
        Events atNextStep;
        void (*back)(TriggerScene&, ObjectRef box);
    };
    const Case cases[] = {
        // The inactive side's components hear nothing.
        {"deactivate box",
         [](TriggerScene&, ObjectRef b) { b->setActive(false); },
         {"zone exit box"},
         [](TriggerScene&, ObjectRef b) { b->setActive(true); }},
        {"deactivate zone",
         [](TriggerScene& s, ObjectRef) { s.zone->setActive(false); },
         {"box exit zone"},
         [](TriggerScene& s, ObjectRef) { s.zone->setActive(true); }},
        // The box's object is still active: its components hear the exit like any other.
        {"disable collider",
         [](TriggerScene&, ObjectRef b) { b->get<Collider>()->setEnabled(false); },
         {"zone exit box", "box exit zone"},
         [](TriggerScene&, ObjectRef b) { b->get<Collider>()->setEnabled(true); }},
        {"deactivate and reactivate before the step",
         [](TriggerScene&, ObjectRef b) {
             b->setActive(false);
             b->setActive(true);
         },
         {},
         nullptr},
        {"destroy box", [](TriggerScene& s, ObjectRef b) { s.w.scene().destroy(b); }, {}, nullptr},
        {"destroy box collider",
         [](TriggerScene& s, ObjectRef b) { s.w.scene().destroy(*b->get<Collider>()); },
         {},
         nullptr},
        {"destroy zone",
         [](TriggerScene& s, ObjectRef) { s.w.scene().destroy(s.zone); },
         {},
         nullptr},
    };
    // Enters and exits only: a box that blinks out and back keeps staying.
    auto changes = [](TriggerScene& s) {
        Events e = s.take();
        std::erase_if(e,
                      [](const std::string& x) { return x.find(" stay ") != std::string::npos; });
        return e;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        ObjectRef b = s.floater("box", {0, 0, 0});
        steps(s.w, 3);
        s.take();
        c.leave(s, b);
        EXPECT_EQ(s.take(), Events{});
        steps(s.w, 1);
        EXPECT_EQ(changes(s), c.atNextStep);
        steps(s.w, 5);
        EXPECT_EQ(changes(s), Events{});
        if (c.back) {
            c.back(s, b);
            steps(s.w, 1);
            EXPECT_EQ(s.take(), (Events{"zone enter box", "box enter zone"}));
        }
    }
}

namespace {

// Counts the exits a volume hears, and whether each came from a physics step.
class ExitCounter : public ComponentOf<ExitCounter> {
  public:
    int exits = 0, outsideSteps = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<ExitCounter>("ExitCounter");
        return t;
    }
    static void describe(TypeBuilder<ExitCounter>&) {}
    void onTriggerExit(Collider&) override {
        ++exits;
        if (!world().time().inFixedStep) ++outsideSteps;
    }
};

}  // namespace

// As a merge does it: two pieces resting in the slot area, one of them switched to a trigger and
// frozen for its flight, are destroyed in a tween's completion callback, and the area hears no
// exit for either; a third piece deactivated in the same callback is heard leaving at the next
// physics step, not inside the callback.
TEST(Triggers, PiecesDestroyedInACallbackNeverLeaveTheArea) {
    World w;
    // The pieces are older than the area, so the switched one becomes the older of two triggers.
    ObjectRef pieces[3];
    for (int i = 0; i < 3; ++i) {
        pieces[i] = addBox(w, "piece" + std::to_string(i), {-2.0f + 2.0f * i, 0, 0});
        body(pieces[i]).useGravity = false;
    }
    ObjectRef area = w.scene().create("area");
    auto& volume = area->add<Collider>();
    volume.size = {6, 2, 2};
    volume.isTrigger = true;
    ExitCounter& counter = area->add<ExitCounter>();
    steps(w, 3);
    pieces[0]->get<Collider>()->isTrigger = true;
    body(pieces[0]).setConstraints(RigidbodyConstraints::FreezeAll);
    int exitsInCallback = -1;
    w.tweens().move(pieces[0], pieces[1]->position(), 0.1f).setEase(Ease::Linear).onComplete([&] {
        w.scene().destroy(pieces[0]);
        w.scene().destroy(pieces[1]);
        pieces[2]->setActive(false);
        exitsInCallback = counter.exits;
    });
    w.run(0.2f, kStep);
    EXPECT_EQ(exitsInCallback, 0);
    EXPECT_FALSE(pieces[0]);
    EXPECT_FALSE(pieces[1]);
    EXPECT_EQ(counter.exits, 1);  // the deactivated piece only
    EXPECT_EQ(counter.outsideSteps, 0);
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

// Nothing near the zone moves while the box sleeps, so only the zone's own moves can change the
// overlap. Turned by 45 degrees, the zone's bounding box takes in the box's at both places, but
// only at the nearer one do their shapes touch.
TEST(Triggers, ZoneMovedOntoAndOffASleepingBodyIsHeard) {
    TriggerScene s;
    addFloor(s.w);
    const Vec3 apart(1.3f, 0.5f, 1.3f), touching(1.0f, 0.5f, 1.0f);
    s.zone->setPosition(apart);
    s.zone->setEulerAngles({0, 45, 0});
    ObjectRef b = addBox(s.w, "box", {0, 0.5f, 0});
    s.w.run(3.0f, kStep);
    ASSERT_TRUE(body(b).isSleeping());
    EXPECT_EQ(s.take(), std::vector<std::string>{});
    s.zone->setPosition(touching);
    steps(s.w, 2);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"zone enter box", "zone stay box"}));
    s.zone->setPosition(apart);
    steps(s.w, 2);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"zone exit box"}));
    EXPECT_TRUE(body(b).isSleeping());
}

#include "platform/world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace th;

namespace {

std::vector<std::string> trace;

template <int Order>
class Probe : public ComponentOf<Probe<Order>> {
  public:
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Probe>("Probe" + std::to_string(Order));
        return t;
    }
    static void describe(TypeBuilder<Probe>& t) {
        t.executionOrder(Order).op("Ping", &Probe::Ping);
    }
    void start() override { trace.push_back(this->type().name + ".start"); }
    void fixedStep() override { trace.push_back(this->type().name + ".fixed"); }
    void update() override { trace.push_back(this->type().name + ".update"); }
    void Ping() { trace.push_back(this->type().name + ".Ping"); }
};

using Late = Probe<10>;
using Early = Probe<-10>;

// Requests its own object's destruction in its first fixed step.
class Doomed : public ComponentOf<Doomed> {
  public:
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Doomed>("Doomed");
        return t;
    }
    static void describe(TypeBuilder<Doomed>&) {}
    void fixedStep() override {
        trace.push_back("Doomed.fixed");
        scene().destroy(objectRef());
    }
    void update() override { trace.push_back("Doomed.update"); }
    void onDestroy() override { trace.push_back("Doomed.destroy"); }
};

// Records its lifecycle moments with its field value and its position's x.
class Lifecycle : public ComponentOf<Lifecycle> {
  public:
    int value = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Lifecycle>("Lifecycle");
        return t;
    }
    static void describe(TypeBuilder<Lifecycle>& t) { t.field("value", &Lifecycle::value); }
    void onEnable() override {
        trace.push_back(object().name() + " enable " + std::to_string(value) + " at " +
                        std::to_string(static_cast<int>(object().position().x)));
    }
    void start() override { trace.push_back(object().name() + " start"); }
    void onDisable() override { trace.push_back(object().name() + " disable"); }
};

std::vector<std::string> take() {
    return std::exchange(trace, {});
}

}  // namespace

// onEnable when a component comes into the scene active, with its fields and placement set and
// before its start, and on every activation after that; onDisable answers each one.
TEST(FrameLoop, OnEnableWhenComingIntoTheSceneAndOnEveryActivation) {
    using Trace = std::vector<std::string>;
    trace.clear();
    World w;
    Scene& scene = w.scene();

    // Added to an active object (as a scene file loads it): at the next frame, before start.
    // Copied from a template: when instantiate returns, placed, before the copy's start; that
    // sends the copy's onEnable only.
    ObjectRef added = scene.create("added");
    Lifecycle& fresh = added->add<Lifecycle>();
    ObjectRef tmpl = scene.createTemplate("copy");
    tmpl->add<Lifecycle>().value = 7;
    ObjectRef copy = scene.instantiate(tmpl, {3, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_EQ(take(), Trace{"copy enable 7 at 3"});
    fresh.value = 5;
    w.frame(0.02f);
    EXPECT_EQ(take(), (Trace{"added enable 5 at 0", "added start", "copy start"}));

    // Created inactive: nothing until it is activated; then every activation and deactivation.
    ObjectRef later = scene.create("later");
    later->setActive(false);
    later->add<Lifecycle>();
    w.frame(0.02f);
    EXPECT_EQ(take(), Trace{});
    later->setActive(true);
    later->setActive(false);
    later->setActive(true);
    EXPECT_EQ(take(), (Trace{"later enable 0 at 0", "later disable", "later enable 0 at 0"}));
    w.frame(0.02f);
    EXPECT_EQ(take(), Trace{"later start"});

    // A disabled component on an active object waits for setEnabled; deactivating the object
    // of a component that never heard onEnable sends no onDisable.
    ObjectRef off = scene.create("off");
    off->add<Lifecycle>().setEnabled(false);
    w.frame(0.02f);
    off->setActive(false);
    off->setActive(true);
    EXPECT_EQ(take(), Trace{});
    off->get<Lifecycle>()->setEnabled(true);
    EXPECT_EQ(take(), Trace{"off enable 0 at 0"});

    // A pooled instance: despawned and spawned again, it hears both.
    ObjectRef sparkTemplate = scene.createTemplate("spark");
    sparkTemplate->add<Lifecycle>();
    w.pools().define("Particles", sparkTemplate);
    ObjectRef spark = w.pools().spawn("Particles", {1, 0, 0}, Quat(1, 0, 0, 0));
    w.pools().despawn(spark);
    EXPECT_EQ(w.pools().spawn("Particles", {2, 0, 0}, Quat(1, 0, 0, 0)), spark);
    EXPECT_EQ(take(), (Trace{"spark enable 0 at 1", "spark disable", "spark enable 0 at 2"}));

    // Destroyed: onDisable when it is freed at the end of the frame.
    scene.destroy(copy);
    EXPECT_EQ(take(), Trace{});
    w.frame(0.02f);
    EXPECT_EQ(take(), (Trace{"off start", "spark start", "copy disable"}));
}

// Once its destruction is requested an object's components hear no further moments, not even in
// the rest of that frame (a second fixed step, the update), and are freed at its end.
TEST(FrameLoop, DestroyRequestStopsTheMomentsAtOnce) {
    trace.clear();
    World w;
    ObjectRef o = w.scene().create("o");
    o->add<Early>();
    o->add<Doomed>();
    w.frame(0.04f);  // two fixed steps
    EXPECT_EQ(trace, (std::vector<std::string>{"Probe-10.start", "Probe-10.fixed", "Doomed.fixed",
                                               "Doomed.destroy"}));
    EXPECT_FALSE(o);
}

TEST(FrameLoop, ExecutionOrderAndStartBeforeFirstStep) {
    trace.clear();
    World w;
    ObjectRef o = w.scene().create("o");
    o->add<Late>();  // created first, runs later
    o->add<Early>();
    w.frame(0.02f);
    const std::vector<std::string> expected = {"Probe-10.start",  "Probe10.start",
                                               "Probe-10.fixed",  "Probe10.fixed",
                                               "Probe-10.update", "Probe10.update"};
    EXPECT_EQ(trace, expected);
    trace.clear();
    w.frame(0.02f);
    EXPECT_EQ(trace, (std::vector<std::string>{"Probe-10.fixed", "Probe10.fixed", "Probe-10.update",
                                               "Probe10.update"}));
}

// Physics gets all the (clamped) time that tweens and delayed calls get, also on slow frames: the
// fixed steps never fall more than one step behind the frame time.
TEST(FrameLoop, FixedStepsPerFrame) {
    struct Case {
        float frame;
        int frames;
        int expectedSteps;
    };
    const Case cases[] = {
        {0.005f, 8, 2},        // one step every fourth frame
        {0.02f, 5, 5},         //
        {0.1f, 3, 15},         // five steps each
        {1.0f / 3.0f, 3, 50},  // the longest frame: 16 steps and a bit, carried over
        {0.5f, 6, 100},        // clamped to 1/3 s each
        {600.0f, 1, 16},       // a phone back from the background: one clamped frame
    };
    for (const Case& c : cases) {
        trace.clear();
        World w;
        w.scene().create("o")->add<Early>();
        for (int i = 0; i < c.frames; ++i) w.frame(c.frame);
        const auto steps = std::count(trace.begin(), trace.end(), "Probe-10.fixed");
        EXPECT_EQ(steps, c.expectedSteps) << "frame " << c.frame;
        EXPECT_LT(w.time().time - w.time().fixedTime, w.time().fixedDeltaTime)
            << "frame " << c.frame;
    }
    EXPECT_EQ(FixedStepper{}.maxSteps(), 17);
}

TEST(FrameLoop, InactiveComponentsWaitForStartAndDelayedCallsRunByName) {
    trace.clear();
    World w;
    ObjectRef o = w.scene().create("o");
    o->setActive(false);
    Early& e = o->add<Early>();
    w.frame(0.02f);
    EXPECT_TRUE(trace.empty());
    o->setActive(true);
    e.invoke("Ping", 0.05f);
    e.invoke("Pong", 0.0f);
    EXPECT_TRUE(w.log().contains("no operation \"Pong\" on component Probe-10"));
    w.frame(0.02f);
    EXPECT_EQ(trace.front(), "Probe-10.start");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Probe-10.Ping"), 0);
    w.run(0.05f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Probe-10.Ping"), 1);
    // A pending call is dropped with its owner.
    e.invoke("Ping", 0.1f);
    w.scene().destroy(o);
    trace.clear();
    w.run(0.5f);
    EXPECT_TRUE(trace.empty());
}

TEST(FrameLoop, ClampsLongGapsToMaxDelta) {
    World w;
    w.frame(600.0f);  // back from ten minutes in the background
    EXPECT_FLOAT_EQ(w.time().deltaTime, 1.0f / 3.0f);
    EXPECT_NEAR(w.time().time, 1.0 / 3.0, 1e-6);
}

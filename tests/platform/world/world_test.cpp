#include "platform/world/world.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace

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

TEST(FrameLoop, FixedStepsPerFrame) {
    struct Case {
        float frame;
        int frames;
        int expectedSteps;
    };
    // 0.005 s frames: one step every fourth frame; 0.1 s frames: five steps each.
    const Case cases[] = {{0.005f, 8, 2}, {0.02f, 5, 5}, {0.1f, 3, 15}, {1.0f, 1, 10}};
    for (const Case& c : cases) {
        trace.clear();
        World w;
        w.scene().create("o")->add<Early>();
        for (int i = 0; i < c.frames; ++i) w.frame(c.frame);
        const auto steps = std::count(trace.begin(), trace.end(), "Probe-10.fixed");
        EXPECT_EQ(steps, c.expectedSteps) << "frame " << c.frame;
    }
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

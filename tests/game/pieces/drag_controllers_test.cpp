// The three extra drag controllers, each on its demo scene and driven through the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <glm/geometric.hpp>

#include "game/game_types.h"
#include "game/pieces/drag.h"
#include "game/pieces/drag_common.h"
#include "game/pieces/drag_move_position.h"
#include "game/pieces/drag_transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr float kFrame = 1.0f / 60;

// Loads a demo scene and plays the pointer on it. World points are turned into screen positions by
// the main camera, so a test can aim at an object. Events are only queued here: a frame must run
// before a controller can react.
struct Demo {
    World w;
    bool loaded = false;

    explicit Demo(const std::string& scene) {
        registerGameTypes(w);
        loaded = loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / scene);
        w.run(0.5f, kFrame);  // everything has landed
    }

    // The path must name an object in the scene, as the result is dereferenced unchecked.
    Object& at(const std::string& path) { return *w.scene().findByPath(path); }
    RigidBody& body(const std::string& path) { return *at(path).get<RigidBody>(); }
    Vec2 screenOf(Vec3 p) {
        const Vec3 s = w.mainCamera()->worldToScreen(p, w.screenSize());
        return {s.x, s.y};
    }
    void pointer(InputEvent::Kind kind, Vec2 where) {
        InputEvent e;
        e.kind = kind;
        e.position = where;
        w.input().push(e);
    }
    void press(Vec3 p) { pointer(InputEvent::Kind::PointerDown, screenOf(p)); }
    void moveTo(Vec3 p) { pointer(InputEvent::Kind::PointerMove, screenOf(p)); }
    // Lets go where the pointer already is, so the release adds no movement of its own.
    void release() { pointer(InputEvent::Kind::PointerUp, w.input().pointerPosition()); }
    // Counts since the start of the world, so a press and a release add up.
    size_t lightImpacts() {
        size_t n = 0;
        for (HapticType t : static_cast<RecordingHaptics&>(w.haptics()).since(0))
            n += t == HapticType::LightImpact;
        return n;
    }
};

TEST(DragControllers, ABoxClampTestsTheLowerBoundFirst) {
    struct Case {
        float v, low, high, expected;
    };
    // With bounds 2 and -2, 0 is below 2 and gives 2 before the upper bound is looked at; 5 passes
    // the first test, is above -2 and gives -2.
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f},   // inside: unchanged
        {-2.0f, 0.0f, 1.0f, 0.0f},  // below
        {3.0f, 0.0f, 1.0f, 1.0f},   // above
        {1.0f, 0.0f, 1.0f, 1.0f},   // on a bound
        // Swapped bounds: below the lower one gives it, anything else the upper one.
        {-1.0f, 2.0f, -2.0f, 2.0f},
        {0.0f, 2.0f, -2.0f, 2.0f},
        {5.0f, 2.0f, -2.0f, -2.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drag::clampToBox(c.v, c.low, c.high), c.expected)
            << c.v << " in " << c.low << ".." << c.high;
}

TEST(DragControllers, TransformModeHoldsTheObjectOnTheBoxEdgeAndLetsItFall) {
    Demo d("drag_demo.json");
    ASSERT_TRUE(d.loaded);
    Object& crate = d.at("BoxedCrate");
    Drag& drag = *crate.get<Drag>();
    ASSERT_FALSE(drag.dragWithRigidbody);

    d.press(crate.position());
    // A few frames for the press to be taken and the crate lifted.
    d.w.run(0.1f, kFrame);
    EXPECT_TRUE(drag.isBeingDragged);
    EXPECT_EQ(d.lightImpacts(), 1u);
    EXPECT_FLOAT_EQ(drag.startPos.y, drag.yHeight) << "lifted before the grab is taken";

    // Far outside the box on both axes, then held still long enough to count as at rest.
    d.moveTo(Vec3(-8.0f, 1.0f, 9.0f));
    d.w.run(1.0f, kFrame);
    EXPECT_FLOAT_EQ(crate.position().x, drag.xLeftRestriction);
    EXPECT_FLOAT_EQ(crate.position().z, drag.zFarRestriction);
    EXPECT_NEAR(crate.position().y, drag.yHeight, 1e-4f);
    // Clamping applies to the object, not to the remembered pointer point, which stays outside the
    // box.
    EXPECT_LT(drag.lastPos.x, drag.xLeftRestriction) << "the unclamped point is kept";
    // While held, the height is locked against gravity; the release must clear this or the crate
    // would hang.
    EXPECT_EQ(d.body("BoxedCrate").constraints(), RigidbodyConstraints::FreezePositionY);

    d.release();
    d.w.run(1.0f, kFrame);
    EXPECT_FALSE(drag.isBeingDragged);
    // One impact for the press and one for the release.
    EXPECT_EQ(d.lightImpacts(), 2u);
    EXPECT_EQ(d.body("BoxedCrate").constraints(), RigidbodyConstraints::None);
    EXPECT_LT(crate.position().y, 0.55f) << "falls back to the floor, not asleep in the air";
}

TEST(DragControllers, AnObjectHeldStillFallsWhenLetGoWhateverTheHold) {
    // Held still by its transform, the body looks at rest to the physics; let go at any moment,
    // it must fall, not sleep in the air.
    for (int frames = 20; frames <= 70; frames += 2) {
        Demo d("drag_demo.json");
        ASSERT_TRUE(d.loaded);
        Object& crate = d.at("BoxedCrate");
        d.press(crate.position());
        d.w.frame(kFrame);
        d.moveTo(Vec3(-8.0f, 1.0f, 9.0f));
        for (int i = 0; i < frames; ++i) d.w.frame(kFrame);
        d.release();
        d.w.run(1.0f, kFrame);
        EXPECT_LT(crate.position().y, 0.55f) << "held " << frames << " frames";
    }
}

TEST(DragControllers, RigidBodyModeSteersTowardThePointerAtThePressDistance) {
    Demo d("drag_demo.json");
    ASSERT_TRUE(d.loaded);
    Object& crate = d.at("VelocityCrate");
    Drag& drag = *crate.get<Drag>();
    ASSERT_TRUE(drag.dragWithRigidbody);

    d.press(crate.position());
    d.w.frame(kFrame);
    // Kept to compare later: the drag must go on using the distance measured at the press.
    const float distance = drag.distanceFromCamera;
    EXPECT_NEAR(distance, glm::distance(crate.position(), d.w.mainCamera()->object().position()),
                1e-3f);

    // Wherever the pointer goes, the target point lies at the press distance in front of the
    // camera: held at its height, the crate closes in on that point across the floor.
    auto across = [](Vec3 a, Vec3 b) { return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z)); };
    for (const Vec3 goal : {Vec3(1.0f, 1.5f, 0.5f), Vec3(-1.5f, 1.5f, 4.0f)}) {
        d.moveTo(goal);
        d.w.frame(kFrame);
        const Vec2 p = d.w.input().pointerPosition();
        // The same pointer position pushed out to the press distance gives the point the crate
        // should steer to. It is generally not the goal itself, which only served to place the
        // pointer.
        const Vec3 target =
            d.w.mainCamera()->screenToWorld(Vec3(p.x, p.y, distance), d.w.screenSize());
        const float before = across(crate.position(), target);
        // The crate must start well away, or closing nine tenths of the gap would prove little.
        ASSERT_GT(before, 0.5f);
        d.w.run(1.5f, kFrame);
        EXPECT_EQ(drag.distanceFromCamera, distance) << "measured once per press";
        // The body is steered rather than placed, so it is asked to come near the point, not to
        // reach it exactly.
        EXPECT_LT(across(crate.position(), target), 0.1f * before);
    }
    EXPECT_NEAR(crate.position().y, drag.yHeight, 1e-3f);
    EXPECT_TRUE(drag::atRotation(crate, drag.dragRotation));
}

TEST(DragControllers, ANonDraggableObjectIgnoresThePressButNotTheRelease) {
    Demo d("drag_demo.json");
    ASSERT_TRUE(d.loaded);
    Object& crate = d.at("StuckCrate");
    Drag& drag = *crate.get<Drag>();
    ASSERT_FALSE(drag.isDraggable);
    RigidBody& body = d.body("StuckCrate");
    const Vec3 start = crate.position();

    d.press(start);
    d.w.frame(kFrame);
    // Set by hand after the press as a marker: it must survive while the pointer is held and
    // vanish on release.
    body.setConstraints(RigidbodyConstraints::FreezeAll);
    d.moveTo(start + Vec3(1.0f, 0.0f, 1.0f));
    d.w.run(0.3f, kFrame);
    EXPECT_FALSE(drag.isBeingDragged);
    EXPECT_EQ(d.lightImpacts(), 0u);
    EXPECT_LT(glm::distance(crate.position(), start), 0.01f) << "neither lifted nor moved";
    EXPECT_EQ(body.constraints(), RigidbodyConstraints::FreezeAll);

    d.release();
    d.w.frame(kFrame);
    // The release gives its impact and clears the constraints even though no drag had begun.
    EXPECT_EQ(d.lightImpacts(), 1u);
    EXPECT_EQ(body.constraints(), RigidbodyConstraints::None);

    // With no pointer held the every-frame check clears them too.
    body.setConstraints(RigidbodyConstraints::FreezeAll);
    d.w.frame(kFrame);
    EXPECT_EQ(body.constraints(), RigidbodyConstraints::None);
}

TEST(DragControllers, DragTransformCapsTheFrameRateAndFollowsWithoutHaptics) {
    Demo d("drag_transform_demo.json");
    ASSERT_TRUE(d.loaded);
    // The demo scene turns the limit on; the cap comes with vertical sync off.
    EXPECT_EQ(d.w.frameRate().targetFrameRate, 30);
    EXPECT_EQ(d.w.frameRate().vSyncCount, 0);
    {
        World plain;  // without limitFps the platform's settings stay as they were
        registerGameTypes(plain);
        ObjectRef o = plain.scene().create("Block");
        // A value that would show up in the target frame rate if it were applied without the
        // limit.
        o->add<DragTransform>().fps = 12;
        plain.frame(kFrame);
        EXPECT_EQ(plain.frameRate().targetFrameRate, FrameRate{}.targetFrameRate);
    }

    Object& ball = d.at("GreenBall");
    DragTransform& drag = *ball.get<DragTransform>();
    d.press(ball.position());
    d.w.run(0.1f, kFrame);
    // A pointer move across the screen carries the lifted ball by as much, keeping its grab.
    const Vec3 lifted = ball.position();
    // The pointer moves by the difference of two projected points rather than to a world point, so
    // the offset between the grab and the ball's centre cancels out.
    const Vec3 across(-1.2f, 0.0f, 0.0f);
    d.pointer(InputEvent::Kind::PointerMove,
              d.w.input().pointerPosition() + d.screenOf(lifted + across) - d.screenOf(lifted));
    d.w.run(0.2f, kFrame);
    EXPECT_LT(glm::distance(ball.position(), lifted + across), 0.02f);
    EXPECT_NEAR(ball.position().y, drag.yHeight, 1e-4f);
    EXPECT_EQ(d.body("GreenBall").constraints(), RigidbodyConstraints::FreezePositionY);

    d.release();
    d.w.frame(kFrame);
    EXPECT_EQ(d.body("GreenBall").constraints(), RigidbodyConstraints::None);
    // Covers the whole drag: neither press, move nor release may have given an impact.
    EXPECT_EQ(d.lightImpacts(), 0u);
}

TEST(DragControllers, DragMovePositionKeepsTheGrabPointAndTheBox) {
    Demo d("drag_move_position_demo.json");
    ASSERT_TRUE(d.loaded);
    Object& paddle = d.at("Paddle");
    DragMovePosition& drag = *paddle.get<DragMovePosition>();
    // Grabbed off its centre, near its right end.
    const Vec3 grab = paddle.position() + Vec3(0.8f, 0.0f, 0.1f);
    d.press(grab);
    d.w.frame(kFrame);
    // The body is kinematic from the grab until the release, which the last check sees undone.
    EXPECT_TRUE(drag.kinematic);

    const Vec3 step(0.5f, 0.0f, 2.0f);
    const Vec3 before = paddle.position();
    // Grab point and paddle must move by the same step; a controller that centred the paddle on
    // the pointer would be off by the 0.8 between them.
    d.moveTo(grab + step);
    d.w.run(0.2f, kFrame);
    EXPECT_LT(glm::distance(paddle.position(), before + step), 0.02f)
        << "the grabbed point stays under the pointer";

    // Beyond the box to the right and towards the near side, so both axes must stop on their
    // edges.
    d.moveTo(Vec3(20.0f, 0.5f, -20.0f));
    d.w.run(0.2f, kFrame);
    EXPECT_FLOAT_EQ(paddle.position().x, drag.xRightRestriction);
    EXPECT_FLOAT_EQ(paddle.position().z, drag.zNearRestriction);

    d.release();
    d.w.frame(kFrame);
    EXPECT_FALSE(drag.kinematic);
}

}  // namespace
}  // namespace th

// Rigid bodies: resting, constraints, forces, and keeping the scene and the simulation in step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

using namespace th;
using namespace th::test;

// Puts boxes with rigid bodies into a fresh World, advances it in steps of kStep and compares the
// resulting positions, velocities and sleep states with values worked out by hand. The RigidBody
// tests act on the bodies themselves through constraints, forces and kinematic moves. The
// TransformSync tests edit the scene instead (parents, scales, activity, colliders) and check that
// the simulation picks the edit up when the world is next stepped. Several of them first assert
// that a body is asleep, because a later wake-up or fall would otherwise prove nothing.
TEST(RigidBody, DroppedBodyComesToRestOnTheFloorAndSleeps) {
    World w;
    addFloor(w);
    ObjectRef b = addBox(w, "box", {0.3f, 3, -0.2f});
    w.run(4.0f, kStep);
    // A unit box on a floor whose top is at y = 0 rests with its centre at 0.5.
    EXPECT_NEAR(b->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(b->position().x, 0.3f, 0.01f);
    EXPECT_NEAR(b->position().z, -0.2f, 0.01f);
    EXPECT_TRUE(body(b).isSleeping());
    EXPECT_NEAR(glm::length(body(b).velocity()), 0.0f, 1e-4f);
    // The floor has a collider but no RigidBody, so only the box is counted.
    EXPECT_EQ(w.physics().bodyCount(), 1u);
}

TEST(RigidBody, ConstraintsHoldWhatTheyFreeze) {
    struct Case {
        RigidbodyConstraints constraints;
        bool heightHeld, slides, turns;
    };
    // FreezePositionY alone must leave sliding and turning free, and FreezeRotation must leave the
    // position free, so a constraint that holds too much fails here just as one that holds too
    // little.
    const Case cases[] = {
        {RigidbodyConstraints::None, false, true, true},
        {RigidbodyConstraints::FreezePositionY, true, true, true},
        {RigidbodyConstraints::FreezeRotation, false, true, false},
        {RigidbodyConstraints::FreezeAll, true, false, false},
    };
    for (const Case& c : cases) {
        // The enum value is used as an index into its list of names, which works only while the
        // values match the positions in that list.
        SCOPED_TRACE(enumNames(c.constraints)[static_cast<int>(c.constraints)]);
        World w;
        ObjectRef b = addBox(w, "box", {0, 5, 0});
        RigidBody& rb = body(b);
        rb.setConstraints(c.constraints);
        // Pushed every step, as a dragged piece is: up and sideways, and spun.
        for (int i = 0; i < 25; ++i) {
            // Written again before each step so that gravity cannot build up over the loop. 25
            // steps of 0.02 s make 0.5 s, so a free box travels 2 * 0.5 = 1 in x and -0.5 in z,
            // which are the offsets tested below.
            rb.setVelocity({2, 1, -1});
            rb.setAngularVelocity({0, 3, 0});
            steps(w, 1);
        }
        const Vec3 p = b->position();
        // Compares two truth values, so a box that is expected to move fails the test if it stays
        // put.
        EXPECT_EQ(std::abs(p.y - 5.0f) < 1e-4f, c.heightHeld) << p.y;
        EXPECT_EQ(std::abs(p.x - 1.0f) < 1e-3f && std::abs(p.z + 0.5f) < 1e-3f, c.slides) << p.x;
        // The dot product with the identity rotation is the cosine of half the angle turned. At 3
        // rad/s for 0.5 s the angle is 1.5, giving cos(0.75), about 0.73, well under 0.99. The
        // absolute value is there because q and -q are the same rotation.
        EXPECT_EQ(std::abs(glm::dot(b->rotation(), Quat(1, 0, 0, 0))) < 0.99f, c.turns);
        // Failing the slide check only says that the box did not end at the free position. A held
        // box must also still be exactly where it started.
        if (!c.slides) {
            EXPECT_NEAR(glm::length(p - Vec3(0, 5, 0)), 0.0f, 1e-5f);
        }
    }
}

TEST(RigidBody, ForceModesScaleByMassAsDocumented) {
    struct Case {
        ForceMode mode;
        float mass;
        float speedAfterOneStep;
    };
    // Force is multiplied by the step and divided by mass: 10 / 2 * 0.02 = 0.1. Acceleration
    // leaves out the mass (0.2), Impulse leaves out the step (5, or 20 for the half-unit mass),
    // and VelocityChange leaves out both (10).
    const Case cases[] = {
        {ForceMode::Force, 2, 10.0f / 2 * kStep}, {ForceMode::Acceleration, 2, 10.0f * kStep},
        {ForceMode::Impulse, 2, 10.0f / 2},       {ForceMode::Impulse, 0.5f, 10.0f / 0.5f},
        {ForceMode::VelocityChange, 2, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SCOPED_TRACE(c.mass);
        World w;
        ObjectRef b = addBox(w, "box", {0, 0, 0});
        body(b).useGravity = false;
        body(b).angularDrag = 0;
        body(b).mass = c.mass;
        steps(w, 1);
        body(b).addForce({10, 0, 0}, c.mode);
        steps(w, 1);
        EXPECT_NEAR(body(b).velocity().x, c.speedAfterOneStep, 1e-4f);
        // A continuous force lasts one step only.
        steps(w, 1);
        // If the force were still acting, the Force case would read 0.2 here instead of 0.1.
        EXPECT_NEAR(body(b).velocity().x, c.speedAfterOneStep, 1e-4f);
    }
}

TEST(RigidBody, ImpulseChangesVelocityAtOnceAndMovesTheLighterBodyFaster) {
    World w;
    ObjectRef light = addBox(w, "light", {0, 0, 0});
    // Five units apart in z, so the two boxes never touch and each speed comes from its own
    // impulse alone.
    ObjectRef heavy = addBox(w, "heavy", {0, 0, 5});
    body(light).mass = 0.5f;
    body(heavy).mass = 4.0f;
    for (ObjectRef o : {light, heavy}) body(o).useGravity = false;
    steps(w, 1);
    for (ObjectRef o : {light, heavy}) body(o).addForce({2, 0, 0}, ForceMode::Impulse);
    // Read before any further step: the impulse must show in the velocity as soon as addForce
    // returns. 2 / 0.5 = 4 and 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(body(light).velocity().x, 4.0f);
    EXPECT_FLOAT_EQ(body(heavy).velocity().x, 0.5f);
    // 50 steps are one second, so the distance covered equals the speed.
    steps(w, 50);
    EXPECT_NEAR(light->position().x, 4.0f, 0.01f);
    EXPECT_NEAR(heavy->position().x, 0.5f, 0.01f);
}

TEST(RigidBody, FrictionSlowsABodySlidingOnTheFloor) {
    World w;
    addFloor(w);
    const float frictions[] = {0.0f, 0.15f, 1.0f};
    std::vector<ObjectRef> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(addBox(w, "box" + std::to_string(i), {0, 0.5f, 3.0f * i}));
        body(boxes.back()).friction = frictions[i];
    }
    steps(w, 10);
    for (ObjectRef b : boxes) body(b).setVelocity({3, 0, 0});
    steps(w, 50);
    // Without friction it keeps its speed; the floor's 0.6 times the body's slows it at g times
    // their product, so a slicker body slides farther.
    EXPECT_NEAR(boxes[0]->position().x, 3.0f, 0.05f);
    EXPECT_GT(boxes[0]->position().x, boxes[1]->position().x + 0.1f);
    EXPECT_GT(boxes[1]->position().x, boxes[2]->position().x + 0.5f);
    EXPECT_GT(boxes[2]->position().x, 0.3f);
}

TEST(RigidBody, KinematicMovePushesDynamicBodiesAndIsNotPushed) {
    World w;
    addFloor(w);
    ObjectRef pusher = addBox(w, "pusher", {-2, 0.5f, 0});
    body(pusher).isKinematic = true;
    ObjectRef pushed = addBox(w, "pushed", {0, 0.5f, 0});
    steps(w, 10);
    for (int i = 1; i <= 50; ++i) {
        // The target is computed from i, not added up, so rounding does not accumulate. It
        // advances 0.04 a step, reaching contact at x = -1 (i = 25) and ending at x = 0.
        body(pusher).movePosition({-2 + 0.04f * i, 0.5f, 0});
        steps(w, 1);
    }
    EXPECT_NEAR(pusher->position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(pusher->position().y, 0.5f, 1e-4f);
    // The pusher's face ends at 0.5 and the pushed box is 0.5 from centre to face, so its centre
    // should be near 1.0. The bound of 0.9 leaves room for slight overlap at the contact.
    EXPECT_GT(pushed->position().x, 0.9f);
}

TEST(RigidBody, SameSceneRunsTheSameTwice) {
    auto run = [] {
        World w;
        addFloor(w);
        std::vector<ObjectRef> boxes;
        for (int i = 0; i < 12; ++i) {
            // The random numbers are drawn inside braces, where C++ evaluates from left to right.
            // As plain function arguments their order would be up to the compiler, and layouts
            // could differ between builds.
            ObjectRef b = addBox(
                w, "b" + std::to_string(i),
                {w.random().range(-1.0f, 1.0f), 1.0f + i * 1.1f, w.random().range(-1.0f, 1.0f)});
            b->setEulerAngles({w.random().range(0.0f, 90.0f), w.random().range(0.0f, 90.0f), 0});
            boxes.push_back(b);
        }
        w.run(3.0f, kStep);
        std::vector<float> out;
        for (ObjectRef b : boxes) {
            const Vec3 p = b->position();
            const Quat q = b->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return out;
    };
    // Exact comparison on purpose: two separate worlds must agree to the last digit, with no
    // tolerance to hide a drift.
    EXPECT_EQ(run(), run());
}

// ---- scene and simulation in step ----

TEST(TransformSync, MovingAParentCarriesItsChildrensBodies) {
    World w;
    addFloor(w);
    ObjectRef heap = w.scene().create("heap");
    ObjectRef a = addBox(w, "a", {-1, 0.5f, 0}, heap);
    ObjectRef b = addBox(w, "b", {1, 0.5f, 0}, heap);
    w.run(3.0f, kStep);
    ASSERT_TRUE(body(a).isSleeping());
    // Only the parent is written. The children keep their local height of 0.5, so their bodies
    // must turn up at 4 + 0.5 = 4.5.
    heap->setPosition({0, 4, 0});
    steps(w, 1);
    for (ObjectRef o : {a, b}) {
        EXPECT_FALSE(body(o).isSleeping());
        EXPECT_NEAR(body(o).position().y, 4.5f, 0.02f);  // placed there, then one step of fall
    }
    w.run(3.0f, kStep);
    EXPECT_NEAR(a->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(b->position().x, 1.0f, 0.01f);
}

TEST(TransformSync, UnchangedWritesNeitherWakeNorReshapeButRealChangesDo) {
    World w;
    addFloor(w);
    ObjectRef heap = w.scene().create("heap");
    // The parent is offset and turned so that b's world position and rotation differ from its
    // local ones. Writing them back must still count as no change.
    heap->setPosition({0.3f, 0, 0.1f});
    heap->setEulerAngles({0, 30, 0});
    ObjectRef b = addBox(w, "b", {1, 0.5f, 0}, heap);
    b->setEulerAngles({0, 10, 0});
    w.run(3.0f, kStep);
    ASSERT_TRUE(body(b).isSleeping());
    // What a tween to the current value does every step.
    const Vec3 scale = b->localScale();
    for (int i = 0; i < 100; ++i) {
        b->setLocalScale(scale);
        b->setPosition(b->position());
        b->setRotation(b->rotation());
        heap->setLocalScale(heap->localScale());
        steps(w, 1);
        // Checked inside the loop because a body woken early could fall asleep again before the
        // end.
        ASSERT_TRUE(body(b).isSleeping()) << "woken at step " << i;
    }
    // A real change of scale rebuilds the shape: twice the height, resting twice as high.
    b->setLocalScale(scale * 2.0f);
    steps(w, 1);
    EXPECT_FALSE(body(b).isSleeping());
    w.run(3.0f, kStep);
    EXPECT_NEAR(b->position().y, 1.0f, 0.03f);
}

TEST(TransformSync, BodiesLeaveWithTheirObjectAndComeBack) {
    World w;
    addFloor(w);
    ObjectRef b = addBox(w, "b", {0, 5, 0});
    steps(w, 1);
    EXPECT_EQ(w.physics().bodyCount(), 1u);
    b->setActive(false);
    // Taken while the box is inactive and compared exactly below: ten steps must not move it at
    // all.
    const float y = b->position().y;
    steps(w, 10);
    EXPECT_EQ(w.physics().bodyCount(), 0u);
    EXPECT_EQ(b->position().y, y);
    b->setActive(true);
    steps(w, 10);
    EXPECT_EQ(w.physics().bodyCount(), 1u);
    EXPECT_LT(b->position().y, y);
    w.scene().destroy(b);
    steps(w, 2);
    EXPECT_EQ(w.physics().bodyCount(), 0u);
}

TEST(TransformSync, BodiesRestingOnARemovedBodyFall) {
    World w;
    addFloor(w);
    ObjectRef bottom = addBox(w, "bottom", {0, 0.5f, 0});
    ObjectRef top = addBox(w, "top", {0, 1.5f, 0});
    w.run(3.0f, kStep);
    ASSERT_TRUE(body(top).isSleeping());
    // Nothing touches the sleeping upper box directly, so it falls only if removing its support
    // wakes it.
    w.scene().destroy(bottom);
    w.run(2.0f, kStep);
    EXPECT_NEAR(top->position().y, 0.5f, 0.03f);
}

TEST(TransformSync, ColliderOnAChildShapesTheParentsBody) {
    World w;
    addFloor(w);
    ObjectRef piece = w.scene().create("piece");
    piece->setPosition({0, 3, 0});
    // The body's own object has no collider, so its shape can come only from the two children.
    piece->add<RigidBody>();
    // An L of two boxes on child objects: the lower one sits 0.5 below the origin.
    ObjectRef low = w.scene().create("low", piece);
    low->setLocalPosition({0, -0.5f, 0});
    low->add<Collider>().size = {3, 0.2f, 1};
    ObjectRef high = w.scene().create("high", piece);
    high->setLocalPosition({-1.4f, 0.2f, 0});
    high->add<Collider>().size = {0.2f, 1.2f, 1};
    EXPECT_EQ(low->get<Collider>()->attachedRigidbody(), piece->get<RigidBody>());
    w.run(3.0f, kStep);
    // The lower box reaches 0.5 + 0.1 = 0.6 below the origin, so the piece rests with its origin
    // at 0.6.
    EXPECT_NEAR(piece->position().y, 0.6f, 0.03f);
    // The upright is off to one side at x = -1.4, but the base spans -1.5 to 1.5, so the weight
    // stays over it and the piece does not tip.
    EXPECT_NEAR(glm::dot(piece->rotation(), Quat(1, 0, 0, 0)), 1.0f, 1e-3f);
    EXPECT_EQ(w.physics().bodyCount(), 1u);
}

TEST(TransformSync, BadAuthoredValuesAreReportedOnceAndDoNotStopTheWorld) {
    struct Case {
        const char* expected;
        void (*spoil)(RigidBody&, Collider&);
    };
    const Case cases[] = {
        {"RigidBody on 'heap/bad': mass -2", [](RigidBody& rb, Collider&) { rb.mass = -2; }},
        {"RigidBody on 'heap/bad': drag nan", [](RigidBody& rb, Collider&) { rb.drag = NAN; }},
        {"RigidBody on 'heap/bad': friction -1",
         [](RigidBody& rb, Collider&) { rb.friction = -1; }},
        {"Collider on 'heap/bad': size (-1, 1, 1) must not be negative",
         [](RigidBody&, Collider& c) {
             c.size = {-1, 1, 1};
         }},
        {"Collider on 'heap/bad': shape is Compound but boxes is empty",
         [](RigidBody&, Collider& c) { c.shape = ColliderShape::Compound; }},
        {"Collider on 'heap/bad': boxes[1].center (0, inf, 0) is not finite",
         [](RigidBody&, Collider& c) {
             c.shape = ColliderShape::Compound;
             c.boxes = {{}, {{0, INFINITY, 0}, {1, 1, 1}}};
         }},
        {"Collider on 'heap/bad': shape 7 is not one of Box, Sphere, Compound",
         [](RigidBody&, Collider& c) { c.shape = static_cast<ColliderShape>(7); }},
        {"Collider on 'heap/bad': layer 40 is not a physics layer (0..31)",
         [](RigidBody&, Collider& c) { c.object().setLayer(40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        World w;
        addFloor(w);
        ObjectRef heap = w.scene().create("heap");
        ObjectRef bad = addBox(w, "bad", {0, 2, 0}, heap);
        ObjectRef good = addBox(w, "good", {3, 2, 0}, heap);
        c.spoil(body(bad), *bad->get<Collider>());
        w.run(2.0f, kStep);
        size_t said = 0;
        for (const std::string& line : w.log().since(0))
            if (line.rfind(c.expected, 0) == 0) ++said;
        EXPECT_EQ(said, 1u);
        EXPECT_NEAR(good->position().y, 0.5f, 0.03f);
    }
}

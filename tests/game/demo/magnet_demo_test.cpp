/*
 * Runs whole worlds and reads back positions, active flags and the log, to check how a magnet and
 * a loose body pull on each other and how a key press passes the controls from one magnet to the
 * next. The pull cases each build a fresh fixture, so no motion carries over from one to another.
 * The scene case pushes key events and then steps a frame, since their effect is read only after
 * that step.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/demo/demo_manager.h"
#include "game/demo/magnet.h"
#include "game/game_types.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

using namespace th;

namespace {

// A magnet with its trigger sphere and a floating body, and one loose body inside its reach.
struct MagnetFixture {
    World w;
    ObjectRef magnetObj, other;

    MagnetFixture(float magnetMass, float otherMass, const char* otherTag) {
        registerGameTypes(w.types());
        magnetObj = w.scene().create("Magnet");
        // The radius and the trigger flag are left unset here; the pull test later expects a
        // trigger of radius 4, the value given to the magnet below.
        auto& sphere = magnetObj->add<Collider>();
        sphere.shape = ColliderShape::Sphere;
        auto& rb = magnetObj->add<RigidBody>();
        rb.mass = magnetMass;
        rb.useGravity = false;
        auto& m = magnetObj->add<magnet>();
        m.magnetPower = 10.0f;
        m.radius = 4.0f;

        other = w.scene().create("Other");
        other->setTag(otherTag);
        // Two units along x is half the magnet's radius of 4, and with gravity off on both bodies
        // x is the axis to watch.
        other->setPosition({2, 0, 0});
        other->add<Collider>().shape = ColliderShape::Sphere;
        auto& orb = other->add<RigidBody>();
        orb.mass = otherMass;
        orb.useGravity = false;
    }
};

InputEvent key(InputEvent::Kind kind, const char* name) {
    InputEvent e;
    e.kind = kind;
    e.key = name;
    return e;
}

}  // namespace

TEST(MagnetDemo, PullsOnlyAttractableAndTheHeavierSidePullsTheMagnet) {
    struct Case {
        const char* name;
        float magnetMass, otherMass;
        const char* tag;
        bool magnetMoves, otherMoves;
    };
    const Case cases[] = {
        {"lighter attractable is pulled", 1, 0.5f, "attractable", false, true},
        {"equal masses: the other is pulled", 1, 1, "attractable", false, true},
        {"heavier attractable pulls the magnet", 1, 5, "attractable", true, false},
        {"untagged is left alone", 1, 0.5f, "Untagged", false, false},
    };
    for (const Case& c : cases) {
        MagnetFixture f(c.magnetMass, c.otherMass, c.tag);
        f.w.run(0.5f);
        const Collider* sphere = f.magnetObj->get<Collider>();
        EXPECT_TRUE(sphere->isTrigger) << c.name;
        EXPECT_FLOAT_EQ(sphere->radius, 4.0f) << c.name;
        const float magnetX = f.magnetObj->position().x;
        const float otherX = f.other->position().x;
        // Each side is compared with its expected flag, so an unwanted move fails as well as a
        // missing one. With masses 1 and 5 the magnet must pass 0.01 while the other stays at 1.99
        // or beyond.
        EXPECT_EQ(magnetX > 0.01f, c.magnetMoves) << c.name << ": magnet at " << magnetX;
        EXPECT_EQ(otherX < 1.99f, c.otherMoves) << c.name << ": other at " << otherX;
    }
}

TEST(MagnetDemo, KeyCyclesThroughTheMagnetsOfTheDemoScene) {
    World w;
    registerGameTypes(w.types());
    ASSERT_TRUE(loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/magnet_demo.json"))
        << w.log().since(0).back();
    auto shown = [&] {
        std::string s;
        // Joins the indices of all active magnets, so two shown at once would read "01" and fail.
        for (int i = 1; i <= 3; ++i)
            if (w.scene().findByPath("Magnets/Magnet" + std::to_string(i))->activeSelf())
                s += std::to_string(i - 1);
        return s;
    };
    w.frame(1.0f / 60);
    EXPECT_EQ(shown(), "0");
    std::string seen;
    // Three presses over three magnets go from 0 to 1, 2 and back to 0, which also leaves Magnet1
    // as the one shown for the movement check below.
    for (int press = 0; press < 3; ++press) {
        w.input().push(key(InputEvent::Kind::KeyDown, "c"));
        w.input().push(key(InputEvent::Kind::KeyUp, "c"));
        w.frame(1.0f / 60);
        seen += shown();
    }
    EXPECT_EQ(seen, "120");

    // The shown magnet follows the movement axes along its own axes, by speed per frame.
    ObjectRef m1 = w.scene().findByPath("Magnets/Magnet1");
    const Vec3 before = m1->position();
    w.input().push(key(InputEvent::Kind::KeyDown, "right"));
    w.frame(1.0f / 60);
    EXPECT_NEAR(m1->position().x - before.x, 0.08f, 1e-4f);
}

TEST(MagnetDemo, EmptyMagnetListIsReportedNotIndexed) {
    World w;
    registerGameTypes(w.types());
    w.scene().create("Demo")->add<demoManager>();
    w.frame(1.0f / 60);
    EXPECT_TRUE(w.log().contains("no magnet at index 0"));
}

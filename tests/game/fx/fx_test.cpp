// The scene utility behaviours, each on a small authored scene.
#include <gtest/gtest.h>

#include <cmath>

#include "game/fx/disable_after_seconds.h"
#include "game/fx/look_at_camera.h"
#include "game/fx/punch_scale_constant.h"
#include "game/fx/rotate_around.h"
#include "tests/support/loaded_scene.h"

namespace th {
namespace {

// Loads small scenes from JSON, steps their world by hand and reads back what each behaviour did
// to its object's rotation, scale or active state. The scene is checked for loading before objects
// are looked up by name. Motion is judged from one frame to the next, so the step length kDt sets
// the expected numbers.
constexpr float kDt = 1.0f / 60.0f;

TEST(RotateAround, AFullTurnSpinsSeamlesslyForEver) {
    LoadedScene f(
        R"({"name": "Spinner", "components": {"RotateAround": {"rotation": [0, 360, 0], "rotationTime": 1}}})");
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Spinner");
    // One frame passes before the first rotation is read, so start-up stays out of the measured
    // steps.
    f.w.frame(kDt);
    Quat last = o.localRotation();
    float smallest = 1e9f, largest = 0.0f;
    for (int i = 0; i < 200; ++i) {  // over three loop restarts
        f.w.frame(kDt);
        const Quat now = o.localRotation();
        // The angle between two unit quaternions is twice the arc cosine of their dot product. The
        // absolute value is needed because q and -q are the same turn, and the cap at 1 keeps
        // rounding from giving acos a NaN.
        const float step =
            glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(last, now)))));
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
        last = now;
    }
    // 360 degrees a second at 60 frames a second, no jump or pause where a loop restarts.
    EXPECT_NEAR(smallest, 6.0f, 0.05f);
    EXPECT_NEAR(largest, 6.0f, 0.05f);
}

TEST(PunchScaleConstant, PulsesBackToBack) {
    LoadedScene f(
        R"({"name": "Pulse", "components": {"PunchScaleConstant": {"punchScale": [0.3, 0.3, 0.3], "punchTime": 0.5}}})");
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Pulse");
    auto& pulse = *o.get<PunchScaleConstant>();
    int pulses = 0;
    float swing = 0.0f;
    bool was = false;
    for (int i = 0; i < 100; ++i) {  // 1.67 s
        f.w.frame(kDt);
        // Counts rising edges, so a pulse lasting many frames adds one. Pulses starting near 0,
        // 0.5, 1.0 and 1.5 s make 4 within 1.67 s.
        pulses += pulse.punchScaled && !was;
        was = pulse.punchScaled;
        swing = std::max(swing, std::abs(o.localScale().x - 1.0f));
    }
    EXPECT_EQ(pulses, 4);
    EXPECT_GT(swing, 0.1f);
}

TEST(LookAtCamera, FacesTheMainCamera) {
    LoadedScene f(
        R"({"name": "Cam", "tag": "MainCamera", "position": [2, 8, 6], "components": {"Camera": {}}},
           {"name": "Sign", "position": [-1, 1, -3], "components": {"LookAtCamera": {}}})");
    ASSERT_TRUE(f.loaded);
    Object& sign = f.at("Sign");
    for (const Vec3 at : {Vec3(-1, 1, -3), Vec3(4, 0, 9)}) {
        sign.setPosition(at);
        f.w.frame(kDt);
        EXPECT_GT(glm::dot(sign.forward(), glm::normalize(f.at("Cam").position() - at)), 0.9999f);
    }
}

TEST(DisableAfterSeconds, HidesAtTheFirstPressOutsideTheMainMenu) {
    LoadedScene f(
        R"({"name": "Menu"}, {"name": "Hint", "components": {"DisableAfterSeconds": {"mainMenu": "Menu"}}})");
    ASSERT_TRUE(f.loaded);
    auto tap = [&] {
        // Press and release each get a frame of their own, so one tap takes two frames.
        for (const auto kind : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerUp}) {
            InputEvent e;
            e.kind = kind;
            e.position = {100, 100};
            f.w.input().push(e);
            f.w.frame(kDt);
        }
    };
    for (int i = 0; i < 3; ++i) tap();
    EXPECT_TRUE(f.at("Hint").activeSelf()) << "the menu is open";
    f.at("Menu").setActive(false);
    f.w.run(0.2f);
    EXPECT_TRUE(f.at("Hint").activeSelf()) << "no press yet";
    tap();
    EXPECT_FALSE(f.at("Hint").activeSelf());
}

}  // namespace
}  // namespace th

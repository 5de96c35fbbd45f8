// The scene utility behaviours, each on a small authored scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/fx/chest_opening.h"
#include "game/fx/disable_after_seconds.h"
#include "game/fx/look_at_camera.h"
#include "game/fx/on_enable_disable_scale.h"
#include "game/fx/punch_scale_constant.h"
#include "game/fx/rotate_around.h"
#include "game/fx/show_while_filled.h"
#include "game/fx/target_fps.h"
#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Fx {
    World w;
    explicit Fx(const std::string& objects) {
        registerGameTypes(w.types());
        loaded = loadSceneFromString(w, R"({"objects": [)" + objects + "]}", "fx.json");
    }
    Object& at(const std::string& path) { return *w.scene().findByPath(path); }
    bool loaded = false;
};

// A closed panel: inactive at scale zero.
std::string panel(float scaleUpTime) {
    return R"({"name": "Panel", "active": false, "scale": [0, 0, 0], "components": {
        "OnEnableDisableScale": {"scale": [1, 1, 1], "scalePop": [1.5, 1.5, 1.5],
                                 "scaleUpTime": )" +
           std::to_string(scaleUpTime) + "}}}";
}

// Each showing starts closed with nothing on offer, opens the lid about its hinge, and ends with
// the rewards at full size; showing it again plays it again from the closed chest.
TEST(ChestOpening, OpensEachTimeItShowsAndEndsWithTheRewardsShown) {
    Fx f(R"({"name": "Card", "active": false, "components": {
        "ChestOpening": {"chest": "./Chest", "lid": "./Chest/Lid", "glow": "./Glow",
                         "first": "./Coins", "second": "./PowerUp"}},
      "children": [
        {"name": "Chest", "children": [
          {"name": "Lid", "components": {"UiRect": {"offset": [0, -5], "size": [190, 190]}}}]},
        {"name": "Glow"}, {"name": "Coins"}, {"name": "PowerUp"}]})");
    ASSERT_TRUE(f.loaded);
    Object& card = f.at("Card");
    UiRect& lid = *f.at("Card/Chest/Lid").get<UiRect>();
    const auto* opening = card.get<ChestOpening>();
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        card.setActive(true);
        f.w.frame(kDt);
        EXPECT_NEAR(lid.offset.y, -5.0f, 1e-3f) << "closed while it shakes";
        EXPECT_LT(f.at("Card/Coins").localScale().x, 0.01f);
        EXPECT_LT(f.at("Card/Glow").localScale().x, 0.01f);
        f.w.run(ChestOpening::kEnd + 0.1f, kDt);
        EXPECT_TRUE(opening->open());
        EXPECT_GT(lid.offset.y, 0.0f) << "lifted";
        EXPECT_LT(lid.offset.x, 0.0f) << "its centre swung back about the hinge at its left";
        EXPECT_NEAR(f.at("Card/Chest/Lid").localEulerAngles().z, opening->tilt, 0.1f);
        for (const char* shown : {"Card/Glow", "Card/Coins", "Card/PowerUp"})
            EXPECT_NEAR(f.at(shown).localScale().x, 1.0f, 1e-4f) << shown;
        card.setActive(false);
    }
}

TEST(ShowWhileFilled, ShowsTheLineOnlyWhileItsFillHoldsSomething) {
    Fx f(
        R"({"name": "Watch", "components": {"ShowWhileFilled": {"fill": "Line/Fill", "shown": "Line"}}},
          {"name": "Line", "children": [
            {"name": "Fill", "components": {"Image": {"fillMethod": "Horizontal", "fillAmount": 0}}}]})");
    ASSERT_TRUE(f.loaded);
    Image& fill = *f.at("Line/Fill").get<Image>();
    for (const float amount : {0.0f, 0.4f, 1.0f, 0.0f}) {
        fill.fillAmount = amount;
        f.w.frame(kDt);
        EXPECT_EQ(f.at("Line").activeSelf(), amount > 0.0f) << amount;
    }
}

TEST(OnEnableDisableScale, OpensAndClosesWithAPopOfTwoSteps) {
    Fx f(panel(0.2f));
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Panel");
    auto& pop = *o.get<OnEnableDisableScale>();

    pop.EnableWithScale();
    EXPECT_TRUE(o.activeSelf()) << "active at once";
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.5f, 1e-4f) << "reaches scalePop after one step";
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.0f, 1e-4f);

    pop.DisableWithScale();
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.5f, 1e-4f);
    f.w.run(0.2f - kDt);
    EXPECT_TRUE(o.activeSelf()) << "stays active through both steps";
    f.w.frame(kDt);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(0.0f));

    // Closing a closed panel still runs both steps and ends inactive.
    pop.DisableWithScale();
    f.w.run(0.5f);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(0.0f));
}

TEST(OnEnableDisableScale, WithNoDurationOpensAtItsScaleAfterTheTwoSteps) {
    Fx f(panel(0.0f));
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Panel");
    o.get<OnEnableDisableScale>()->EnableWithScale();
    f.w.run(3 * kDt);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(1.0f));
}

TEST(RotateAround, AFullTurnSpinsSeamlesslyForEver) {
    Fx f(
        R"({"name": "Spinner", "components": {"RotateAround": {"rotation": [0, 360, 0], "rotationTime": 1}}})");
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Spinner");
    f.w.frame(kDt);
    Quat last = o.localRotation();
    float smallest = 1e9f, largest = 0.0f;
    for (int i = 0; i < 200; ++i) {  // over three loop restarts
        f.w.frame(kDt);
        const Quat now = o.localRotation();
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
    Fx f(
        R"({"name": "Pulse", "components": {"PunchScaleConstant": {"punchScale": [0.3, 0.3, 0.3], "punchTime": 0.5}}})");
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Pulse");
    auto& pulse = *o.get<PunchScaleConstant>();
    int pulses = 0;
    float swing = 0.0f;
    bool was = false;
    for (int i = 0; i < 100; ++i) {  // 1.67 s
        f.w.frame(kDt);
        pulses += pulse.punchScaled && !was;
        was = pulse.punchScaled;
        swing = std::max(swing, std::abs(o.localScale().x - 1.0f));
    }
    EXPECT_EQ(pulses, 4);
    EXPECT_GT(swing, 0.1f);
}

TEST(LookAtCamera, FacesTheMainCamera) {
    Fx f(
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
    Fx f(
        R"({"name": "Menu"}, {"name": "Hint", "components": {"DisableAfterSeconds": {"mainMenu": "Menu"}}})");
    ASSERT_TRUE(f.loaded);
    auto tap = [&] {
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

TEST(TargetFPS, SetsTheFrameRateTargetWhenTheSceneStarts) {
    struct Case {
        const char* fields;
        int refreshRate;
        int target, vSync;
        bool fallbackLine;
    };
    const Case cases[] = {
        {R"("limitFps": true)", 90, 30, 0, false},
        {R"("limitFps": true, "fps": 45)", 90, 45, 0, false},
        {R"("limitToDeviceRefreshRate": true)", 120, 120, 0, false},
        {R"("limitFps": true, "limitToDeviceRefreshRate": true)", 90, 90, 0, false},
        {R"("limitToDeviceRefreshRate": true)", 0, 60, 0, true},
        {R"("fps": 45)", 90, -1, 1, false},  // neither flag: left alone
    };
    for (const Case& c : cases) {
        Fx f(std::string(R"({"name": "Settings", "components": {"TargetFPS": {)") + c.fields +
             "}}}");
        ASSERT_TRUE(f.loaded) << c.fields;
        f.w.frameRate().refreshRate = c.refreshRate;
        f.w.frame(kDt);
        EXPECT_EQ(f.w.frameRate().targetFrameRate, c.target) << c.fields;
        EXPECT_EQ(f.w.frameRate().vSyncCount, c.vSync) << c.fields;
        EXPECT_EQ(f.w.log().contains("refresh rate is unknown; using 60"), c.fallbackLine)
            << c.fields;
    }
}

}  // namespace
}  // namespace th

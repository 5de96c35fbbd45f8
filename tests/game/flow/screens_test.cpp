// Screens as the player sees them, drawn with their UI into an offscreen target: the settings
// switches, and a running freeze's frost beside the heap. Skips without a display.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/flow/settings_panel.h"
#include "game/level/level_settings.h"
#include "platform/ui/ui.h"
#include "tests/game/pieces/screen_fixture.h"

namespace th::test {
namespace {

constexpr float kFrame = 1.0f / 60;

struct Picture {
    std::vector<uint8_t> rgba;  // rows top to bottom
    int width = 0, height = 0;
    // (x, y) in UI pixels, y up from the bottom.
    glm::ivec3 at(Vec2 p) const {
        const int x = static_cast<int>(p.x), y = height - 1 - static_cast<int>(p.y);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

int difference(glm::ivec3 a, glm::ivec3 b) {
    const glm::ivec3 d = glm::abs(a - b);
    return d.x + d.y + d.z;
}

class Screens : public GameOnScreen {
  protected:
    Picture drawAll() {
        gfx::RenderList list;
        sceneRenderer_.build(scene_.w, list);
        target_.bind();
        renderer_.draw(list, kWidth, kHeight);
        return {target_.readPixels(), kWidth, kHeight};
    }
    bool click(const std::string& operation) {
        for (Component* c : scene_.w.scene().componentsOfType(Button::Type()))
            if (static_cast<Button*>(c)->operation == operation && c->object().activeInHierarchy())
                return static_cast<Button*>(c)->click();
        return false;
    }
    Vec2 screen() { return scene_.w.screenSize(); }
};

// A switch says on or off by where its knob is and by its colour: the same switch, flipped,
// differs on both sides of its track.
TEST_F(Screens, TheSettingsSwitchesShowOnAndOff) {
    World& w = scene_.w;
    w.run(0.3f, kFrame);
    ASSERT_TRUE(click("ShowSettings"));
    w.run(0.6f, kFrame);
    const ScreenRect track =
        screenRectOf(scene_.at("Canvas/Options/Panel/MusicButton/Switch"), screen());
    const Vec2 mid = 0.5f * (track.min + track.max);
    const Vec2 left(track.min.x + 0.25f * track.size().x, mid.y);
    const Vec2 right(track.min.x + 0.75f * track.size().x, mid.y);
    const Picture on = drawAll();
    ASSERT_TRUE(click("ToggleMusic"));
    w.frame(kFrame);
    const Picture off = drawAll();
    EXPECT_GT(difference(on.at(left), off.at(left)), 120) << "the track's colour or the knob";
    EXPECT_GT(difference(on.at(right), off.at(right)), 120);
    // The knob is the brightest part: right while on, left while off.
    const auto sum = [](glm::ivec3 c) { return c.x + c.y + c.z; };
    EXPECT_GT(sum(on.at(right)), sum(on.at(left)));
    EXPECT_GT(sum(off.at(left)), sum(off.at(right)));
}

// The frost of a freeze tints the screen's top and bottom; the heap in between looks as it did.
TEST_F(Screens, AFreezeLeavesTheHeapUncovered) {
    World& w = scene_.w;
    w.store().setInt("Level", 12);
    w.store().setInt("Freeze", 1);
    w.run(0.3f, kFrame);
    ASSERT_TRUE(click("HideMainMenu"));
    w.run(3.0f, kFrame);
    const Picture before = drawAll();
    ASSERT_TRUE(click("UseFreeze"));
    w.frame(kFrame);
    ASSERT_TRUE(scene_.at("Canvas/Hud/Frost").activeInHierarchy());
    const Picture frozen = drawAll();
    const auto& level = *scene_.at("LevelRoot").get<LevelSettings>();
    int changed = 0, seen = 0;
    for (float x = level.minXPosition; x <= level.maxXPosition; x += 0.5f)
        for (float z = level.minZPosition; z <= level.maxZPosition; z += 0.5f) {
            const Vec2 p = scene_.screenOf(Vec3(x, 0.0f, z));
            ++seen;
            changed += difference(before.at(p), frozen.at(p)) > 6;
        }
    EXPECT_GT(seen, 50);
    EXPECT_EQ(changed, 0) << "of " << seen << " points of the heap's floor";
    const Vec2 top(0.5f * screen().x, screen().y - 20.0f);
    EXPECT_GT(difference(before.at(top), frozen.at(top)), 20) << "the frost shows at the top";
}

}  // namespace
}  // namespace th::test

// The game camera's layout of a 720 x 1280 portrait screen: the heap large enough to read at its
// back, the whole play area and the slots on the screen.
#include <gtest/gtest.h>

#include "game/level/level_settings.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"
#include "tests/game/pieces/reading.h"

namespace th::test {
namespace {

// A glyph is one unit high, pieces are scaled by 1.4 (tools/gen_pieces.py); lying face up, its
// height runs along the world's z.
constexpr float kDigitHalfHeight = 0.7f;

TEST(Layout, BackRowDigitsReadLargeAndThePlayAreaFitsTheScreen) {
    SeenScene s("game.json");
    ASSERT_TRUE(s.loaded);
    const auto& level = *s.at("LevelRoot").get<LevelSettings>();
    const float back = level.maxZPosition;
    for (float x : {level.minXPosition, 0.0f, level.maxXPosition}) {
        const Vec3 at(x, 0.3f, back);
        const float tall = s.screenOf(at + Vec3(0, 0, kDigitHalfHeight)).y -
                           s.screenOf(at - Vec3(0, 0, kDigitHalfHeight)).y;
        EXPECT_GE(tall, 70.0f) << "a digit at the back of the heap, x " << x;
    }
    const Vec2 size = s.w.screenSize();
    const Vec3 corners[] = {
        {level.minXPosition - 0.7f, 0.3f, level.minZPosition - 0.7f},
        {level.maxXPosition + 0.7f, 0.3f, level.maxZPosition + 0.7f},
        {level.minXPosition - 0.7f, 0.3f, level.maxZPosition + 0.7f},
        {level.maxXPosition + 0.7f, 0.3f, level.minZPosition - 0.7f},
        s.at("Slots/Slot1").position(),
        s.at("Slots/Slot3").position(),
    };
    for (const Vec3& c : corners) {
        const Vec2 p = s.screenOf(c);
        EXPECT_TRUE(p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y)
            << "(" << c.x << ", " << c.z << ") shows at (" << p.x << ", " << p.y << ")";
    }
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The HUD's texts stay clear of what they would hide or be lost on: the first level's hint of
// the slot row (white on the white slots), the freeze caption of the clock's digits, and the
// not-ten sign is drawn over every HUD widget it covers.
TEST(Layout, HudTextsKeepClearOfTheSlotRowAndOfEachOther) {
    SeenScene s("game.json");
    ASSERT_TRUE(s.loaded);
    const Vec2 size = s.w.screenSize();
    auto rectOf = [&](const char* path) { return screenRectOf(s.at(path), size); };

    const Bounds area = s.at("SlotArea").get<Collider>()->bounds();
    ScreenRect slotRow{size, Vec2(0.0f)};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 c((corner & 1 ? area.max : area.min).x, (corner & 2 ? area.max : area.min).y,
                     (corner & 4 ? area.max : area.min).z);
        slotRow.min = glm::min(slotRow.min, s.screenOf(c));
        slotRow.max = glm::max(slotRow.max, s.screenOf(c));
    }
    EXPECT_FALSE(overlap(rectOf("Canvas/Hud/Tutorial/Hint"), slotRow));
    EXPECT_FALSE(overlap(rectOf("Canvas/Hud/Frost/Label"), rectOf("Canvas/Hud/Clock")));

    Object& sign = s.at("Canvas/Hud/Not10Sign");
    sign.setLocalScale(Vec3(1.0f));  // as it stands open
    const ScreenRect signRect = screenRectOf(sign, size);
    bool after = false;
    for (const ObjectRef& widget : s.at("Canvas/Hud").children()) {
        if (widget == sign.ref()) {
            after = true;
            continue;
        }
        if (after) {
            EXPECT_FALSE(overlap(screenRectOf(*widget, size), signRect))
                << widget->path() << " is drawn over the not-ten sign";
        }
    }
}

// A running freeze frosts the screen's edges, never the heap: the player plays on through it.
TEST(Layout, TheFrostOfAFreezeKeepsClearOfTheHeap) {
    SeenScene s("game.json");
    ASSERT_TRUE(s.loaded);
    const Vec2 size = s.w.screenSize();
    const auto& level = *s.at("LevelRoot").get<LevelSettings>();
    ScreenRect heap{size, Vec2(0.0f)};
    for (float x : {level.minXPosition - 0.7f, level.maxXPosition + 0.7f})
        for (float z : {level.minZPosition - 0.7f, level.maxZPosition + 0.7f}) {
            heap.min = glm::min(heap.min, s.screenOf(Vec3(x, 0.3f, z)));
            heap.max = glm::max(heap.max, s.screenOf(Vec3(x, 0.3f, z)));
        }
    Object& frost = s.at("Canvas/Hud/Frost");
    EXPECT_EQ(frost.get<Image>(), nullptr) << "no veil over the whole screen";
    ASSERT_GT(frost.childCount(), 0u);
    for (const ObjectRef& part : frost.children())
        EXPECT_FALSE(overlap(screenRectOf(*part, size), heap))
            << part->path() << " covers the heap (" << heap.min.x << ", " << heap.min.y << ") to ("
            << heap.max.x << ", " << heap.max.y << ")";
}

}  // namespace
}  // namespace th::test

// The game camera's layout of a 720 x 1280 portrait screen: the heap large enough to read at its
// back, the whole play area and the slots on the screen.
#include <gtest/gtest.h>

#include "game/level/level_settings.h"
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

}  // namespace
}  // namespace th::test

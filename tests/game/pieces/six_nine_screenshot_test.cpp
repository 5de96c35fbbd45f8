// A 6 and a 9 lying face up side by side on the game floor, each upright and turned half a turn,
// drawn through the game camera: a turned 6 must not pass for an upright 9, nor a turned 9 for
// an upright 6, by the pixels the player sees: the bar under each shows on top once turned.
// Skips without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/pieces/drag_velocity.h"
#include "tests/game/pieces/screen_fixture.h"

namespace th::test {
namespace {

class SixAndNine : public GameOnScreen {
  protected:
    static constexpr float kScale = 1.4f;    // the pieces' scale (tools/gen_pieces.py)
    static constexpr float kFloorY = 0.21f;  // a piece lying on the floor: half its depth

    ObjectRef lay(int digit, float turn, float x) {
        const ObjectRef original = scene_.w.scene().findByPath("Piece1_" + std::to_string(digit));
        const Quat faceUp = eulerToQuat(original->get<DragVelocity>()->dragRotation);
        const Quat turned = glm::angleAxis(turn * kDegToRad, kWorldUp) * faceUp;
        return scene_.w.scene().instantiate(original, Vec3(x, kFloorY, 3.0f), turned);
    }
    // The share of red pixels in the band just above the glyph's body on the screen, where an
    // upright digit has nothing and a turned 6 or 9 shows its bar. (Below the body the side
    // facing the camera would fill the band of any digit.)
    float inkAbove(const std::vector<uint8_t>& rgba, const Object& piece) {
        const Vec3 face = piece.position() + Vec3(0.0f, kFloorY, 0.0f);
        int red = 0, samples = 0;
        for (float u = -0.18f; u <= 0.18f; u += 0.02f)
            for (float v = 0.57f; v <= 0.63f; v += 0.01f, ++samples) {
                const Vec2 p = scene_.screenOf(face + Vec3(u, 0.0f, v) * kScale);
                const uint8_t* c =
                    &rgba[(size_t(kHeight - 1 - int(p.y)) * kWidth + size_t(int(p.x))) * 4];
                red += c[0] > 80 && c[0] - std::max(c[1], c[2]) > 40;
            }
        return float(red) / float(samples);
    }
};

TEST_F(SixAndNine, TurnedHalfATurnTheyShowTheirBarOnTop) {
    struct Case {
        const char* what;
        ObjectRef piece;
        bool barOnTop;
    } cases[] = {
        {"upright 6", lay(6, 0.0f, 2.4f), false},
        {"upright 9", lay(9, 0.0f, 0.8f), false},
        {"turned 6", lay(6, 180.0f, -0.8f), true},
        {"turned 9", lay(9, 180.0f, -2.4f), true},
    };
    const std::vector<uint8_t> picture = draw();
    for (const Case& c : cases) {
        const float ink = inkAbove(picture, *c.piece);
        if (c.barOnTop)
            EXPECT_GT(ink, 0.5f) << c.what << ": no bar above the digit";
        else
            EXPECT_LT(ink, 0.1f) << c.what << ": ink above the digit";
    }
}

}  // namespace
}  // namespace th::test

// A piece let fall on the test scene's floor in a way the player cannot read comes to rest face
// up and upright; one that the slots hold is left as it lies.
#include <gtest/gtest.h>

#include "game/pieces/glyph_view.h"
#include "game/slots/test_play.h"

namespace th::test {
namespace {

// Clear of the test heap, on the right of the floor.
constexpr Vec3 kDropAt{3.5f, 0.8f, 2.6f};

GlyphView viewOf(Play& p, ObjectRef piece) {
    return glyphView(piece->rotation(), piece->position(), *p.w.mainCamera(), p.w.screenSize());
}

TEST(FaceUpRighting, UnreadablePiecesComeToRestReadable) {
    const Quat faceUp = eulerToQuat({-90.0f, 180.0f, 0.0f});
    const struct {
        const char* how;
        Quat turn;  // applied to the face-up rotation, about world axes
    } cases[] = {
        {"on its back", glm::angleAxis(180.0f * kDegToRad, Vec3(1, 0, 0))},
        {"on its side", glm::angleAxis(90.0f * kDegToRad, Vec3(0, 0, 1))},
        {"standing, its face away", glm::angleAxis(90.0f * kDegToRad, Vec3(1, 0, 0))},
        {"turned upside down on the floor", glm::angleAxis(170.0f * kDegToRad, kWorldUp)},
    };
    for (const auto& c : cases) {
        Play p;
        ASSERT_TRUE(p.loaded);
        const ObjectRef piece = p.spawn(1, 7, kDropAt);
        piece->setRotation(c.turn * faceUp);
        ASSERT_FALSE(readable(viewOf(p, piece))) << c.how << ": face " << viewOf(p, piece).faceAngle
                                                 << ", screen " << viewOf(p, piece).screenAngle;
        p.w.run(2.5f);
        const GlyphView v = viewOf(p, piece);
        EXPECT_TRUE(readable(v)) << c.how << ": face " << v.faceAngle << ", screen "
                                 << v.screenAngle;
        EXPECT_LT(glm::length(Play::body(piece).angularVelocity()), 0.1f) << c.how;
    }
}

TEST(FaceUpRighting, APiecePlacedBySlotsIsLeftAlone) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef piece = p.spawn(1, 7, kDropAt);
    piece->setRotation(glm::angleAxis(180.0f * kDegToRad, Vec3(1, 0, 0)) * piece->rotation());
    Play::drag(piece).hasPlacedToSlot = true;
    p.w.run(2.5f);
    EXPECT_GT(viewOf(p, piece).faceAngle, 90.0f) << "turned while the slots held it";
}

}  // namespace
}  // namespace th::test

// Slotted pieces drawn through the game camera into an offscreen target of a hidden window, the
// way the player sees them: each digit's ink lies where its upright glyph has it (a 9's loop on
// top, a 6's at the bottom, a 7's bar on top, a 3 open to the left). Skips without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/pieces/drag_velocity.h"
#include "platform/render/meshes.h"
#include "tests/game/pieces/reading.h"
#include "tests/game/pieces/screen_fixture.h"

namespace th::test {
namespace {

// Samples over a digit's face that show the red family, by the side of the face's centre they
// lie on the screen.
struct Ink {
    int upper = 0, lower = 0, left = 0, right = 0;
};

class SlottedPiecesOnScreen : public GameOnScreen {
  protected:
    // A copy of Piece1_<digit> lying in the slot as the slots turn it: at its carrying rotation.
    ObjectRef lay(int digit, int slot) {
        const ObjectRef original = scene_.w.scene().findByPath("Piece1_" + std::to_string(digit));
        const Quat turned = eulerToQuat(original->get<DragVelocity>()->dragRotation);
        const Vec3 at = scene_.at("Slots/Slot" + std::to_string(slot)).position();
        return scene_.w.scene().instantiate(original, at, turned);
    }

    // Samples a square over the digit's face on a grid laid out by the screen's directions on
    // that plane (not by the piece's own axes), so that far and near halves weigh the same.
    Ink inkOf(const std::vector<uint8_t>& rgba, const Object& piece, int digit) {
        const gfx::Box bounds = gfx::meshBounds(gfx::makeDigit(digit));
        // Split at the glyph's own centre, the origin: the bar under a 6 or a 9 is no part of
        // where its ink lies.
        const Vec3 face = Vec3(piece.localToWorld() *
                               Vec4(0.0f, 0.0f, bounds.center.z + bounds.halfExtents.z, 1.0f));
        const Camera& camera = *scene_.w.mainCamera();
        auto onFacePlane = [&](Vec2 screen) {
            const Ray ray = camera.screenPointToRay(screen, scene_.w.screenSize());
            return ray.origin + ray.direction * ((face.y - ray.origin.y) / ray.direction.y);
        };
        const Vec2 centre = scene_.screenOf(face);
        const Vec3 right = glm::normalize(onFacePlane(centre + Vec2(1, 0)) - onFacePlane(centre));
        const Vec3 up = glm::normalize(onFacePlane(centre + Vec2(0, 1)) - onFacePlane(centre));
        const float half =
            std::max(bounds.halfExtents.x, bounds.halfExtents.y) * piece.localScale().x;
        constexpr int kSteps = 80;
        Ink ink;
        for (int j = 0; j < kSteps; ++j)
            for (int i = 0; i < kSteps; ++i) {
                const float u = (2.0f * (i + 0.5f) / kSteps - 1.0f) * half;
                const float v = (2.0f * (j + 0.5f) / kSteps - 1.0f) * half;
                const Vec2 p = scene_.screenOf(face + u * right + v * up);
                const int x = std::clamp(int(p.x), 0, kWidth - 1);
                const int y = std::clamp(int(p.y), 0, kHeight - 1);
                const uint8_t* c = &rgba[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
                // The lit face of the red family; its sides, turned from the light, are darker.
                if (c[0] < 200 || c[0] - std::max(c[1], c[2]) < 60) continue;
                (v > 0 ? ink.upper : ink.lower)++;
                (u > 0 ? ink.right : ink.left)++;
            }
        return ink;
    }
};

// Upright, a 9 has its loop on top and a 6 at the bottom; a 7 has its bar on top and its ink to
// the right (the bar's end and the top of its stroke); a 3 is open to the left. Turned half a
// turn or mirrored, each of these moves to the other side.
// Upright, a 9 has its loop on top and a 6 at the bottom; a 7 has its bar on top and its ink to
// the right (the bar's end and the top of its stroke); a 3 is open to the left. Turned half a
// turn or mirrored, each of these moves to the other side.
TEST_F(SlottedPiecesOnScreen, DigitsShowTheirInkWhereTheUprightGlyphHasIt) {
    enum Side { Up, Down, Right };
    struct Case {
        int digit, slot;
        std::vector<Side> heavier;
    };
    const Case cases[] = {
        {9, 1, {Up}},
        {6, 2, {Down}},
        {7, 3, {Up, Right}},
        {3, 2, {Right}},
    };
    for (const Case& c : cases) {
        const ObjectRef piece = lay(c.digit, c.slot);
        const Ink ink = inkOf(draw(), *piece, c.digit);
        scene_.w.scene().destroyImmediate(piece);
        ASSERT_GT(ink.upper + ink.lower, 500) << c.digit << ": no digit drawn in its slot";
        for (const Side side : c.heavier) {
            const int more = side == Up ? ink.upper : side == Down ? ink.lower : ink.right;
            const int less = side == Up ? ink.lower : side == Down ? ink.upper : ink.left;
            EXPECT_GT(more, 1.1f * less)
                << c.digit << " in slot " << c.slot << ": ink up " << ink.upper << ", down "
                << ink.lower << ", left " << ink.left << ", right " << ink.right;
        }
    }
}

}  // namespace
}  // namespace th::test

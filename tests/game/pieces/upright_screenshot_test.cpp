// Slotted pieces drawn through the game camera into an offscreen target of a hidden window, the
// way the player sees them: each digit's ink lies where its upright glyph has it (a 9's loop on
// top, a 6's at the bottom, a 7's bar on top, a 3 open to the left), on a glyph piece and on a
// tile alike. Skips without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/pieces/drag_velocity.h"
#include "game/pieces/glyph_meshes.h"
#include "game/pieces/tile_meshes.h"
#include "tests/game/pieces/reading.h"
#include "tests/game/pieces/screen_fixture.h"

namespace th::test {
namespace {

// Samples over a digit's face that show its ink, by the side of the face's centre they lie on
// the screen.
struct Ink {
    int upper = 0, lower = 0, left = 0, right = 0;
};

class SlottedPiecesOnScreen : public GameOnScreen {
  protected:
    // A copy of Piece<family>_<digit> lying in the slot as the slots turn it: at its carrying
    // rotation.
    ObjectRef lay(int family, int digit, int slot) {
        const ObjectRef original = scene_.w.scene().findByPath("Piece" + std::to_string(family) +
                                                               "_" + std::to_string(digit));
        const Quat turned = eulerToQuat(original->get<DragVelocity>()->dragRotation);
        const Vec3 at = scene_.at("Slots/Slot" + std::to_string(slot)).position();
        return scene_.w.scene().instantiate(original, at, turned);
    }

    // Samples a square over the digit's face on a grid laid out by the screen's directions on
    // that plane (not by the piece's own axes), so that far and near halves weigh the same.
    // The ink is the lit face of the red family (its sides, turned from the light, are darker)
    // or the light digit raised on a tile.
    Ink inkOf(const std::vector<uint8_t>& rgba, const Object& piece, int digit, bool tile) {
        const gfx::Box glyph = gfx::meshBounds(makeDigit(digit));
        const gfx::Box bounds = tile ? gfx::meshBounds(makeTileDigit(digit)) : glyph;
        // Split at the glyph's own centre, its origin (which a tile raises with the glyph's
        // bounds): the bar under a 6 or a 9 is no part of where its ink lies.
        const float originY = tile ? bounds.center.y - kTileDigitScale * glyph.center.y : 0.0f;
        const Vec3 face = Vec3(piece.localToWorld() *
                               Vec4(0.0f, originY, bounds.center.z + bounds.halfExtents.z, 1.0f));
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
                // A tile's ivory digit is warm white; the tray's pale blue around it, lit
                // where no shadow falls, is not ink.
                const bool inked = tile ? std::min({c[0], c[1], c[2]}) >= 200 && c[0] >= c[2]
                                        : c[0] >= 200 && c[0] - std::max(c[1], c[2]) >= 60;
                if (!inked) continue;
                (v > 0 ? ink.upper : ink.lower)++;
                (u > 0 ? ink.right : ink.left)++;
            }
        return ink;
    }
};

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
    // Family 1 is a glyph piece, family 6 a tile. A tile's raised digit also shows its lit near
    // sides, below each stroke, which evens the halves out somewhat (an upright 6 has 5% more
    // ink below, a 9 50% more above); turned half a turn, a 9 shows twice as much below.
    for (const int family : {1, 6})
        for (const Case& c : cases) {
            const ObjectRef piece = lay(family, c.digit, c.slot);
            const Ink ink = inkOf(draw(), *piece, c.digit, family == 6);
            scene_.w.scene().destroyImmediate(piece);
            const std::string what =
                "family " + std::to_string(family) + ", " + std::to_string(c.digit);
            ASSERT_GT(ink.upper + ink.lower, 300) << what << ": no digit drawn in its slot";
            for (const Side side : c.heavier) {
                const int more = side == Up ? ink.upper : side == Down ? ink.lower : ink.right;
                const int less = side == Up ? ink.lower : side == Down ? ink.upper : ink.left;
                EXPECT_GT(more, (family == 6 ? 1.02f : 1.1f) * less)
                    << what << " in slot " << c.slot << ": ink up " << ink.upper << ", down "
                    << ink.lower << ", left " << ink.left << ", right " << ink.right;
            }
        }
}

}  // namespace
}  // namespace th::test

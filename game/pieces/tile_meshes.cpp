#include "game/pieces/tile_meshes.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "game/pieces/glyph_meshes.h"
#include "platform/visual/mesh_building.h"

namespace th {

using namespace gfx;
using namespace gfx::building;

namespace {

// The digit's back sinks this far into the tile, so that no gap shows under its rim.
constexpr float kSink = 0.02f;

float digitCentreZ() {
    return kTileShape.depth * 0.5f + kDigitDepth * kTileDigitDepthScale * 0.5f - kSink;
}

float topZ() {
    return digitCentreZ() + kDigitDepth * kTileDigitDepthScale * 0.5f;
}

}  // namespace

MeshData makeTile(Detail detail) {
    return makeSlab(kTileShape, detail);
}

MeshData makeTileDigit(int digit, Detail detail) {
    const MeshData glyph = makeDigit(digit, detail);
    if (glyph.indices.empty()) return {};
    // A 6 or a 9 with its bar is centred as a whole, so that the bar keeps clear of the corner.
    const float lift = digit == 6 || digit == 9 ? kTurnBarDrop * 0.5f * kTileDigitScale : 0.0f;
    const Mat4 place = glm::scale(glm::translate(Mat4(1.0f), Vec3(0.0f, lift, digitCentreZ())),
                                  Vec3(kTileDigitScale, kTileDigitScale, kTileDigitDepthScale));
    MeshData m;
    append(m, glyph, place);
    return m;
}

std::vector<Box> tileColliderBoxes() {
    // A pointy-topped hexagon as two boxes: the band between its side corners at full width,
    // and the middle half of its width up to the top and bottom corners' sides.
    const float apothem = kTileShape.radius * std::cos(30.0f * kDegToRad);
    const float back = -kTileShape.depth * 0.5f, front = topZ();
    const float z = (back + front) * 0.5f, halfDepth = (front - back) * 0.5f;
    const float band = kTileShape.radius * 0.5f;
    const float middle = kTileShape.radius - apothem * 0.5f * std::tan(30.0f * kDegToRad);
    return {{Vec3(0.0f, 0.0f, z), Vec3(apothem, band, halfDepth)},
            {Vec3(0.0f, 0.0f, z), Vec3(apothem * 0.5f, middle, halfDepth)}};
}

}  // namespace th

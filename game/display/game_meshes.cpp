#include "game/display/game_meshes.h"

#include <cmath>

#include "game/pieces/glyph_meshes.h"
#include "game/pieces/tile_meshes.h"
#include "platform/visual/mesh_building.h"
#include "platform/visual/primitive_meshes.h"
#include "platform/visual/swept_strokes.h"

namespace th {

using namespace gfx;
using namespace gfx::building;

namespace {

// The pole tips of a magnet: the bare metal of a horseshoe magnet.
constexpr Vec3 kMagnetTipColor{0.86f, 0.87f, 0.9f};
constexpr Vec3 kTileDigitColor{0.97f, 0.95f, 0.88f};

const Profile& magnetProfile(Detail detail) {
    static const Profile full = roundedRectProfile(0.22f, 0.22f, 0.05f, 3);
    static const Profile coarse = roundedRectProfile(0.22f, 0.22f, 0.05f, 1);
    return detail == Detail::Full ? full : coarse;
}

constexpr float kMagnetX = 0.27f, kMagnetLegEnd = -0.24f, kMagnetTipEnd = -0.45f;

}  // namespace

MeshData makeMagnet(Detail detail) {
    StrokePath p(Vec2(0.0f), detail);
    p.moveTo({-kMagnetX, kMagnetLegEnd}).lineTo({-kMagnetX, 0.1f});
    p.arc({0.0f, 0.1f}, kMagnetX, 180.0f, 0.0f).lineTo({kMagnetX, kMagnetLegEnd});
    return sweepAll(p, magnetProfile(detail), Cap::Flat, detail);
}

MeshData makeMagnetTips(Detail detail) {
    StrokePath p(Vec2(0.0f), detail);
    p.moveTo({-kMagnetX, kMagnetLegEnd}).lineTo({-kMagnetX, kMagnetTipEnd});
    p.moveTo({kMagnetX, kMagnetLegEnd}).lineTo({kMagnetX, kMagnetTipEnd});
    return sweepAll(p, magnetProfile(detail), Cap::Flat, detail);
}

MeshData makeDiamond() {
    constexpr int kTable = 8, kGirdle = 16;
    constexpr float kTableY = 0.42f, kTableR = 0.28f, kGirdleTop = 0.13f, kGirdleBottom = 0.07f;
    const Vec3 inside(0.0f, 0.05f, 0.0f);
    auto at = [](float r, float y, float turns) {
        return Vec3(r * std::cos(turns * 2.0f * kPi), y, r * std::sin(turns * 2.0f * kPi));
    };
    MeshData m;
    for (int k = 0; k < kTable; ++k) {
        const float t0 = static_cast<float>(k) / kTable, t1 = static_cast<float>(k + 1) / kTable;
        const float tm = (t0 + t1) * 0.5f;
        const Vec3 a = at(kTableR, kTableY, t0), b = at(kTableR, kTableY, t1);
        const Vec3 g0 = at(0.5f, kGirdleTop, t0), gm = at(0.5f, kGirdleTop, tm),
                   g1 = at(0.5f, kGirdleTop, t1);
        addFacet(m, Vec3(0, kTableY, 0), a, b, inside);  // the table
        addFacet(m, a, g0, gm, inside);                  // crown: star and bezel facets
        addFacet(m, a, gm, b, inside);
        addFacet(m, b, gm, g1, inside);
    }
    const Vec3 culet(0.0f, -0.5f, 0.0f);
    for (int k = 0; k < kGirdle; ++k) {
        const float t0 = static_cast<float>(k) / kGirdle, t1 = static_cast<float>(k + 1) / kGirdle;
        const Vec3 a = at(0.5f, kGirdleTop, t0), b = at(0.5f, kGirdleTop, t1);
        const Vec3 c = at(0.5f, kGirdleBottom, t0), d = at(0.5f, kGirdleBottom, t1);
        addFacet(m, a, c, d, inside);  // girdle band
        addFacet(m, a, d, b, inside);
        addFacet(m, c, culet, d, inside);  // pavilion
    }
    return m;
}

MeshData makeDoor() {
    const MeshData box = makeBox();
    MeshData m;
    constexpr float kW = 0.5f, kFrame = 0.07f, kDepth = 0.1f;
    // Stiles and rails frame two recessed panels; a knob on each side.
    append(m, box, placed({kFrame * 0.5f, 0, 0}, {kFrame, 1.0f, kDepth}));
    append(m, box, placed({kW - kFrame * 0.5f, 0, 0}, {kFrame, 1.0f, kDepth}));
    for (float y : {-0.5f + kFrame * 0.5f, 0.0f, 0.5f - kFrame * 0.5f}) {
        append(m, box, placed({kW * 0.5f, y, 0}, {kW - 2 * kFrame, kFrame, kDepth}));
    }
    append(m, box, placed({kW * 0.5f, 0, 0}, {kW - 2 * kFrame, 1.0f - 2 * kFrame, kDepth * 0.5f}));
    const MeshData knob = makeSphere();
    for (float z : {-1.0f, 1.0f}) {
        append(m, knob, placed({kW - 0.1f, 0.0f, z * kDepth * 0.55f}, Vec3(0.07f)));
    }
    return m;
}

void registerGameMeshes(MeshCatalogue& meshes) {
    // In the order the renderer has always batched them, so that frames draw as before.
    MeshEntry ten{"Ten", 0, [](int, Detail d) { return makeTen(d); }};
    ten.glyph = true;
    meshes.add(std::move(ten));
    meshes.add({"Diamond", 0, [](int, Detail) { return makeDiamond(); }});
    MeshEntry magnet{"Magnet", 0, [](int, Detail d) { return makeMagnet(d); }};
    magnet.overlay = "MagnetTips";
    magnet.overlayColor = kMagnetTipColor;
    meshes.add(std::move(magnet));
    meshes.add({"MagnetTips", 0, [](int, Detail d) { return makeMagnetTips(d); }});
    meshes.add({"Door", 0, [](int, Detail) { return makeDoor(); }});
    MeshEntry digit{"Digit", 9, [](int variant, Detail d) { return makeDigit(variant, d); }};
    digit.glyph = true;
    meshes.add(std::move(digit));
    // A tiled piece: the tile in its family's look, the raised digit over it in light ivory,
    // far lighter than the copper tile, so that it reads for every kind of colour vision.
    MeshEntry tile{"Tile", 0, [](int, Detail d) { return makeTile(d); }};
    tile.overlay = "TileDigit";
    tile.overlayColor = kTileDigitColor;
    meshes.add(std::move(tile));
    MeshEntry tileDigit{"TileDigit", 9, [](int v, Detail d) { return makeTileDigit(v, d); }};
    tileDigit.glyph = true;
    meshes.add(std::move(tileDigit));
}

}  // namespace th

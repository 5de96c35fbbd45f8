#include "game/display/game_meshes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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
// The brass of the merge box's handles, hinges and corner plates.
constexpr Vec3 kDoorMetalColor{0.86f, 0.68f, 0.3f};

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

namespace {

// The lid wing's parts, in its own units (see makeDoor).
constexpr float kWingReach = 0.98f;  // short of 1: the two wings leave a seam where they meet
constexpr float kSlabTop = 0.05f, kFrameTop = 0.09f, kFrameWidth = 0.1f, kBevel = 0.02f;

// A bevelled block between two corners: one chamfer along each edge catches the light at a
// fraction of a rounding's triangles.
void addBlock(MeshData& m, Vec3 lo, Vec3 hi) {
    const Vec3 size = hi - lo;
    const float r = std::min(kBevel, 0.5f * std::min({size.x, size.y, size.z}));
    append(m, makeRoundedBox(size, r, 1), glm::translate(Mat4(1.0f), (lo + hi) * 0.5f));
}

}  // namespace

MeshData makeDoor(Detail detail) {
    MeshData m;
    // The shadow map needs the outline only.
    if (detail == Detail::Coarse) {
        addBlock(m, {0, 0, -0.5f}, {kWingReach, kFrameTop, 0.5f});
        return m;
    }
    // A thin slab, framed by raised stiles and rails with a rail across the middle: two sunken
    // panels that catch the light at their edges.
    addBlock(m, {0, 0, -0.5f}, {kWingReach, kSlabTop, 0.5f});
    const float top = kFrameTop, w = kFrameWidth;
    addBlock(m, {0, kSlabTop, -0.5f}, {w, top, 0.5f});
    addBlock(m, {kWingReach - w, kSlabTop, -0.5f}, {kWingReach, top, 0.5f});
    addBlock(m, {w, kSlabTop, -0.5f}, {kWingReach - w, top, -0.5f + w});
    addBlock(m, {w, kSlabTop, 0.5f - w}, {kWingReach - w, top, 0.5f});
    addBlock(m, {w, kSlabTop, -0.04f}, {kWingReach - w, top, 0.04f});
    return m;
}

MeshData makeDoorMetal(Detail detail) {
    MeshData m;
    // A pull handle near the seam: a bar on two posts.
    constexpr float hx0 = 0.74f, hx1 = 0.8f;
    addBlock(m, {hx0, 0.13f, -0.2f}, {hx1, 0.17f, 0.2f});
    for (float z : {-1.0f, 1.0f}) {
        addBlock(m, {hx0, kFrameTop - 0.01f, z * 0.2f - 0.03f}, {hx1, 0.14f, z * 0.2f + 0.03f});
    }
    // Corner plates and hinge knuckles along the outer edge (blocks in the shadow map).
    for (float z : {-1.0f, 1.0f}) {
        const float z0 = z < 0 ? -0.5f : 0.32f, z1 = z < 0 ? -0.32f : 0.5f;
        addBlock(m, {0.0f, kFrameTop - 0.005f, z0}, {0.18f, kFrameTop + 0.012f, z1});
        if (detail == Detail::Coarse) {
            addBlock(m, {-0.045f, 0.0f, z * 0.3f - 0.08f}, {0.045f, 0.09f, z * 0.3f + 0.08f});
            continue;
        }
        // A cylinder's axis is y: turned onto z, along the edge.
        const Mat4 knuckle = glm::translate(Mat4(1.0f), {0.0f, 0.045f, z * 0.3f}) *
                             glm::rotate(Mat4(1.0f), 0.5f * kPi, Vec3(1, 0, 0)) *
                             glm::scale(Mat4(1.0f), {0.09f, 0.16f, 0.09f});
        append(m, makeCylinder(), knuckle);
    }
    return m;
}

namespace {

// An entry drawn with another over it in its own colour.
MeshEntry overlaid(MeshEntry entry, std::string overlay, Vec3 color) {
    entry.overlay = std::move(overlay);
    entry.overlayColor = color;
    return entry;
}

MeshEntry glyph(MeshEntry entry) {
    entry.glyph = true;
    return entry;
}

}  // namespace

void registerGameMeshes(MeshCatalogue& meshes) {
    // In the order the renderer has always batched them, so that frames draw as before.
    meshes.add(glyph({"Ten", 0, [](int, Detail d) { return makeTen(d); }}));
    meshes.add({"Diamond", 0, [](int, Detail) { return makeDiamond(); }});
    meshes.add(overlaid({"Magnet", 0, [](int, Detail d) { return makeMagnet(d); }}, "MagnetTips",
                        kMagnetTipColor));
    meshes.add({"MagnetTips", 0, [](int, Detail d) { return makeMagnetTips(d); }});
    meshes.add(overlaid({"Door", 0, [](int, Detail d) { return makeDoor(d); }}, "DoorMetal",
                        kDoorMetalColor));
    meshes.add(glyph({"Digit", 9, [](int variant, Detail d) { return makeDigit(variant, d); }}));
    // A tiled piece: the tile in its family's look, the raised digit over it in light ivory,
    // far lighter than the copper tile, so that it reads for every kind of colour vision.
    meshes.add(overlaid({"Tile", 0, [](int, Detail d) { return makeTile(d); }}, "TileDigit",
                        kTileDigitColor));
    meshes.add(glyph({"TileDigit", 9, [](int v, Detail d) { return makeTileDigit(v, d); }}));
    meshes.add({"DoorMetal", 0, [](int, Detail d) { return makeDoorMetal(d); }});
}

}  // namespace th

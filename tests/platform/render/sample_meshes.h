// Stand-ins for a game's meshes in the renderer's display tests: numbered pieces (a family of
// nine glyphs, each a ring and a bar swept like a game's digits), a wider glyph, a door and a gem,
// added to the platform's shapes.
#pragma once

#include <glm/gtc/matrix_transform.hpp>

#include "platform/visual/mesh_catalogue.h"
#include "platform/visual/primitive_meshes.h"
#include "platform/visual/swept_strokes.h"

namespace th::gfx::testing {

// Builds a fixed set of test meshes once, on the first call, and names them by constant ids. The
// numbered pieces are a ring and a bar swept with one profile, and the wide mesh joins two such
// glyphs. The ids count on from kPlaneMesh, so they hold only while sampleMeshes adds Piece, Wide,
// Door and Gem in that order.
inline constexpr MeshId kPieceMesh = kPlaneMesh + 1, kWideGlyphMesh = kPlaneMesh + 2,
                        kDoorMesh = kPlaneMesh + 3, kGemMesh = kPlaneMesh + 4;

inline MeshData sampleGlyph(int variant, Vec2 offset, Detail detail) {
    StrokePath path(offset, detail);
    path.loop({0.0f, 0.1f}, {0.2f, 0.26f});
    // Steps of 40 degrees keep all nine bars distinct although a bar looks the same after half a
    // turn: variant 5 lies at 200, the same line as 20, which no other variant has.
    const float turn = 40.0f * static_cast<float>(variant);
    path.moveTo(StrokePath::onCircle({0.0f, -0.1f}, 0.28f, turn))
        .lineTo(StrokePath::onCircle({0.0f, -0.1f}, 0.28f, turn + 180.0f));
    return sweepAll(path, roundedRectProfile(0.2f, 0.3f, 0.07f, sweepDetail(detail).cornerSegments),
                    Cap::Round, detail);
}

inline const MeshCatalogue& sampleMeshes() {
    static const MeshCatalogue meshes = [] {
        MeshCatalogue c;
        MeshEntry piece{"Piece", 9, [](int v, Detail d) { return sampleGlyph(v, Vec2(0.0f), d); }};
        piece.glyph = true;
        c.add(std::move(piece));
        MeshEntry wide{"Wide", 0, [](int, Detail d) {
                           MeshData m = sampleGlyph(1, {-0.3f, 0.0f}, d);
                           const MeshData right = sampleGlyph(5, {0.3f, 0.0f}, d);
                           // Read before the insert: the right glyph's indices count from 0 and
                           // must skip the left one's vertices, so after 500 of those index 3
                           // becomes 503.
                           const auto base = static_cast<uint32_t>(m.vertices.size());
                           m.vertices.insert(m.vertices.end(), right.vertices.begin(),
                                             right.vertices.end());
                           for (uint32_t i : right.indices) m.indices.push_back(base + i);
                           return m;
                       }};
        wide.glyph = true;
        c.add(std::move(wide));
        c.add({"Door", 0, [](int, Detail) {
                   MeshData m = makeBox();
                   // The scale acts first, then the shift: x from -0.5 to 0.5 ends as 0 to 0.5,
                   // with one edge on the local origin to turn about.
                   const Mat4 placed = glm::scale(
                       glm::translate(Mat4(1.0f), Vec3(0.25f, 0.0f, 0.0f)), Vec3(0.5f, 1.0f, 0.1f));
                   for (Vertex& v : m.vertices) v.position = Vec3(placed * Vec4(v.position, 1.0f));
                   return m;
               }});
        c.add({"Gem", 0, [](int, Detail) { return makeSphere(); }});
        return c;
    }();
    return meshes;
}

}  // namespace th::gfx::testing

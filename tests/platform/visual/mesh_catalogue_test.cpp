// The platform's shapes and the catalogue that names them.
#include "platform/visual/mesh_catalogue.h"

#include <gtest/gtest.h>

#include "platform/visual/primitive_meshes.h"
#include "platform/visual/swept_strokes.h"
#include "tests/support/mesh_checks.h"

namespace th::gfx {
namespace {

// Each shape is built at its default or listed arguments, then checked twice: as a valid mesh, and
// by its bounding box against half extents worked out by hand.
TEST(PrimitiveMeshes, AreValidAndHaveTheirDocumentedSizes) {
    struct Case {
        const char* name;
        MeshData mesh;
        Vec3 halfExtents;
        float tolerance;
        // Defaults to true so that rows can leave it out; the plane, a flat sheet with no
        // thickness in y, is the one row that passes false.
        bool closed = true;
    };
    // In the hexagonal rows the side distance is 0.5 * cos 30° = 0.433. Rounding by 0.1 moves the
    // corner from 0.5 to 0.5 - 0.1 / cos 30° + 0.1, about 0.485, while the sides stay at 0.433.
    const Case cases[] = {
        {"box", makeBox(), Vec3(0.5f), 1e-6f},
        {"rounded box", makeRoundedBox(), Vec3(0.5f), 1e-5f},
        {"rounded slab", makeRoundedBox({2.0f, 0.1f, 0.6f}, 0.08f, 2), Vec3(1.0f, 0.05f, 0.3f),
         1e-5f},
        {"square-edged box", makeRoundedBox({0.4f, 0.2f, 0.3f}, 0.0f), Vec3(0.2f, 0.1f, 0.15f),
         1e-6f},
        {"sphere", makeSphere(), Vec3(0.5f), 1e-3f},
        {"cylinder", makeCylinder(), Vec3(0.5f), 1e-3f},
        {"cone", makeCone(), Vec3(0.5f), 1e-3f},
        {"torus", makeTorus(), Vec3(0.5f, 0.15f, 0.5f), 1e-3f},
        {"plane", makePlane(), Vec3(0.5f, 0.0f, 0.5f), 1e-6f, false},
        // A corner at +-y: as high as the radius, as wide as the distance to a side.
        {"hexagonal slab", makeSlab({6, 0.5f, 0.0f, 0.2f, 0.05f}),
         Vec3(0.5f * std::cos(kDegToRad * 30.0f), 0.5f, 0.1f), 1e-5f},
        {"square slab, coarse", makeSlab({4, 0.5f, 0.0f, 0.3f, 0.1f}, Detail::Coarse),
         Vec3(0.5f, 0.5f, 0.15f), 1e-5f},
        // Rounded corners pull the outline in at the corners (+-y) and not at the sides (+-x).
        {"rounded hexagonal slab", makeSlab({6, 0.5f, 0.1f, 0.2f, 0.05f}),
         Vec3(0.5f * std::cos(kDegToRad * 30.0f), 0.5f - 0.1f / std::cos(kDegToRad * 30.0f) + 0.1f,
              0.1f),
         1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expectValidMesh(c.mesh, c.closed);
        const Box b = meshBounds(c.mesh);
        for (int i = 0; i < 3; ++i) {
            // Half extents alone would miss a shape built off the origin, so the centre is checked
            // on each axis too.
            EXPECT_NEAR(b.center[i], 0.0f, c.tolerance) << "axis " << i;
            EXPECT_NEAR(b.halfExtents[i], c.halfExtents[i], c.tolerance) << "axis " << i;
        }
    }
}

TEST(SweptStrokes, CloseUpWithRoundAndFlatCapsAndAroundLoops) {
    const Profile profile = roundedRectProfile(0.2f, 0.3f, 0.06f, 2);
    for (Detail detail : {Detail::Full, Detail::Coarse}) {
        StrokePath bent(Vec2(0.0f), detail);
        // The arc starts at 180 degrees on a radius of 0.3 about (0, 0.1), which is (-0.3, 0.1),
        // just where the line ends, so the path has no gap.
        bent.moveTo({-0.3f, -0.3f}).lineTo({-0.3f, 0.1f}).arc({0.0f, 0.1f}, 0.3f, 180.0f, 0.0f);
        StrokePath ring(Vec2(0.1f, 0.0f), detail);
        ring.loop({0.0f, 0.0f}, {0.2f, 0.3f});
        for (Cap cap : {Cap::Round, Cap::Flat})
            testing::expectValidMesh(sweepAll(bent, profile, cap, detail));
        testing::expectValidMesh(sweepAll(ring, profile, Cap::Round, detail));
    }
}

TEST(MeshCatalogue, NamesThePlatformsShapesAtTheirIdsAndTakesMore) {
    MeshCatalogue meshes;
    const std::pair<const char*, MeshId> shapes[] = {
        {"Box", kBoxMesh},       {"RoundedBox", kRoundedBoxMesh},
        {"Sphere", kSphereMesh}, {"Cylinder", kCylinderMesh},
        {"Cone", kConeMesh},     {"Torus", kTorusMesh},
        {"Plane", kPlaneMesh},
    };
    // An exact count, so a shape added to the platform's set fails here until it gets a row above.
    ASSERT_EQ(meshes.size(), std::size(shapes));
    for (const auto& [name, id] : shapes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(meshes.find(name), id);
        EXPECT_FALSE(meshes.at(id).build(0, Detail::Full).indices.empty());
        EXPECT_EQ(meshes.at(id).floor, id == kPlaneMesh);
    }
    EXPECT_FALSE(meshes.find("Digit"));

    // The builder stretches the box by its int argument: build(3) below turns a half width of 0.5
    // into 1.5.
    const MeshId bar = meshes.add({"Bar", 3, [](int v, Detail) {
                                       MeshData m = makeBox();
                                       for (Vertex& x : m.vertices) x.position.x *= float(v);
                                       return m;
                                   }});
    const MeshId cap = meshes.add({"Cap", 0, [](int, Detail) { return makeCone(); }});
    // New ids follow on from the last one, so the table's last row must stay the shape with the
    // highest id.
    EXPECT_EQ(bar, shapes[6].second + 1);
    EXPECT_EQ(meshes.find("Bar"), bar);
    EXPECT_EQ(meshBounds(meshes.at(bar).build(3, Detail::Full)).halfExtents.x, 1.5f);
    EXPECT_FALSE(meshes.overlayOf(bar));

    // A name given again replaces its entry in place, so that ids already handed out hold.
    MeshEntry again{"Bar", 0, [](int, Detail) { return makeSphere(); }};
    // The overlay is given by name, and overlayOf gives back the id that name has in the
    // catalogue.
    again.overlay = "Cap";
    again.overlayColor = Vec3(0.5f);
    EXPECT_EQ(meshes.add(std::move(again)), bar);
    // Seven shapes plus Bar and Cap: the second Bar added no entry.
    EXPECT_EQ(meshes.size(), std::size(shapes) + 2);
    EXPECT_EQ(meshes.overlayOf(bar), cap);
    // Cap is still last, so the replaced Bar kept its place before it.
    EXPECT_EQ(meshes.names().back(), "Cap");
}

}  // namespace
}  // namespace th::gfx

/*
 * Checks the game's meshes in three ways: as catalogue entries that must build valid meshes, as
 * bounding boxes of known size, and as flat silhouettes seen from the front. The silhouettes are
 * made by rasterising the triangles onto a square grid, and serve both to tell the digits apart
 * and to measure how well the collider boxes fit them. Both uses share one cell layout, so a cell
 * index means the same place in every comparison.
 */
#include "game/display/game_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/pieces/glyph_meshes.h"
#include "tests/support/mesh_checks.h"

namespace th {
namespace {

using namespace gfx;

TEST(GameMeshes, EveryEntryAndVariantIsAValidClosedMeshAtBothDetails) {
    MeshCatalogue meshes;
    // The size before registration is the first id the game adds, so the loop below skips entries
    // that were there already.
    const size_t platform = meshes.size();
    registerGameMeshes(meshes);
    for (const char* name :
         {"Digit", "Ten", "Diamond", "Magnet", "MagnetTips", "Door", "DoorMetal"})
        EXPECT_TRUE(meshes.find(name)) << name;
    EXPECT_EQ(meshes.at(*meshes.find("Digit")).variants, 9);
    EXPECT_EQ(meshes.overlayOf(*meshes.find("Magnet")), meshes.find("MagnetTips"));
    EXPECT_EQ(meshes.overlayOf(*meshes.find("Door")), meshes.find("DoorMetal"));
    for (MeshId id = static_cast<MeshId>(platform); id < meshes.size(); ++id) {
        const MeshEntry& e = meshes.at(id);
        // An entry without variants is built once, with 0; one with 9 variants is built with 1 to
        // 9, never with 0.
        for (int v = e.variants ? 1 : 0; v <= e.variants; ++v) {
            for (Detail detail : {Detail::Full, Detail::Coarse}) {
                SCOPED_TRACE(e.name + " " + std::to_string(v) +
                             (detail == Detail::Full ? " full" : " coarse"));
                testing::expectValidMesh(e.build(v, detail));
            }
        }
    }
}

TEST(GameMeshes, HaveTheirDocumentedSizes) {
    struct Case {
        const char* name;
        MeshData mesh;
        Vec3 center, halfExtents;
        float tolerance;
    };
    // Centres matter as much as sizes: the door spans x from 0 to 0.98 and y from 0 to 0.09, so
    // its edge and underside lie on the origin rather than its middle.
    const Case cases[] = {
        {"diamond", makeDiamond(), Vec3(0, -0.04f, 0), Vec3(0.5f, 0.46f, 0.5f), 0.01f},
        {"door", makeDoor(), Vec3(0.49f, 0.045f, 0), Vec3(0.49f, 0.045f, 0.5f), 1e-4f},
        {"ten", makeTen(), Vec3(0), Vec3(0.6f, 0.5f, 0.15f), 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Box b = meshBounds(c.mesh);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.center[i], c.center[i], c.tolerance) << "axis " << i;
            EXPECT_NEAR(b.halfExtents[i], c.halfExtents[i], c.tolerance) << "axis " << i;
        }
    }
    for (int d = 1; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const Box b = meshBounds(makeDigit(d));
        // The 6 and the 9 reach further down by the bar's drop. The extra height is at the bottom
        // only, so the centre sinks by half of it.
        const float bar = d == 6 || d == 9 ? kTurnBarDrop : 0.0f;
        EXPECT_NEAR(b.halfExtents.y * 2.0f, kDigitHeight + bar, 0.015f);
        EXPECT_NEAR(b.halfExtents.z * 2.0f, kDigitDepth, 1e-4f);
        EXPECT_NEAR(b.center.y, -bar * 0.5f, 0.01f);
        EXPECT_GT(b.halfExtents.x, 0.15f);
        EXPECT_LT(b.halfExtents.x, 0.4f);
    }
    // Numbers outside 1 to 9 give an empty mesh.
    EXPECT_TRUE(makeDigit(0).vertices.empty());
    EXPECT_TRUE(makeDigit(10).vertices.empty());
}

// The glyph seen from the front, as filled cells of a grid over x and y from -0.8 to 0.8.
constexpr int kGrid = 64;
// With 64 cells over a width of 1.6, each cell is 0.025 wide, and the centres run from -0.7875 to
// 0.7875. This symmetry about the origin lets a half turn map cells exactly onto cells.
constexpr float kExtent = 0.8f;
using Silhouette = std::vector<bool>;

Vec2 cellCenter(int x, int y) {
    return Vec2(-kExtent) + (Vec2(x, y) + 0.5f) * (2.0f * kExtent / kGrid);
}

// Drops z and fills each cell whose centre lies inside some projected triangle; anything beyond
// the grid's extent is not recorded.
Silhouette silhouette(const MeshData& m) {
    Silhouette s(kGrid * kGrid, false);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec2 a(m.vertices[m.indices[t]].position), b(m.vertices[m.indices[t + 1]].position),
            c(m.vertices[m.indices[t + 2]].position);
        auto edge = [](Vec2 p, Vec2 q, Vec2 r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        const float area = edge(a, b, c);
        // Triangles seen edge-on, such as side walls, project to no area and would cause a
        // division by zero below.
        if (std::abs(area) < 1e-9f) continue;
        const float cell = 2.0f * kExtent / kGrid;
        const glm::ivec2 lo = glm::clamp(
            glm::ivec2(glm::floor((glm::min(a, glm::min(b, c)) + kExtent) / cell)), 0, kGrid - 1);
        const glm::ivec2 hi = glm::clamp(
            glm::ivec2(glm::ceil((glm::max(a, glm::max(b, c)) + kExtent) / cell)), 0, kGrid - 1);
        for (int y = lo.y; y <= hi.y; ++y) {
            for (int x = lo.x; x <= hi.x; ++x) {
                const Vec2 p = cellCenter(x, y);
                // Dividing by the signed area makes the three weights positive inside the triangle
                // for either winding, so front and back faces fill alike. Zero counts as inside,
                // which leaves no gap along an edge shared by two triangles.
                const float w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area,
                            w2 = edge(a, b, p) / area;
                if (w0 >= 0 && w1 >= 0 && w2 >= 0) s[static_cast<size_t>(y * kGrid + x)] = true;
            }
        }
    }
    return s;
}

// Reversing the row-by-row order sends cell (x, y) to (63 - x, 63 - y), a half turn about the
// centre: index 0 becomes index 4095.
Silhouette turnedHalfway(const Silhouette& s) {
    return Silhouette(s.rbegin(), s.rend());
}

// The share of differing cells among those filled in either shape: 0 for equal shapes, 1 for
// shapes with no overlap. If 100 cells are filled in either and 20 differ, the result is 0.2.
// Empty background is left out, as it would make all digits look alike.
float difference(const Silhouette& a, const Silhouette& b) {
    int differ = 0, filled = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differ += a[i] != b[i] ? 1 : 0;
        filled += a[i] || b[i] ? 1 : 0;
    }
    return filled ? static_cast<float>(differ) / static_cast<float>(filled) : 0.0f;
}

TEST(GameMeshes, DigitsDifferEvenTurnedUpsideDown) {
    std::vector<Silhouette> digits;
    for (int d = 1; d <= 9; ++d) digits.push_back(silhouette(makeDigit(d)));
    for (int a = 0; a < 9; ++a) {
        // Each pair is visited once. Turning only the second digit is enough, since turning the
        // first instead gives the same difference.
        for (int b = a + 1; b < 9; ++b) {
            EXPECT_GT(difference(digits[a], digits[b]), 0.15f) << a + 1 << " vs " << b + 1;
            // A piece lying upside down must not pass for another digit (6 and 9 above all).
            EXPECT_GT(difference(digits[a], turnedHalfway(digits[b])), 0.15f)
                << a + 1 << " vs " << b + 1 << " upside down";
        }
    }
}

TEST(GameMeshes, ColliderBoxesFollowTheGlyph) {
    for (int d = 1; d <= 10; ++d) {
        SCOPED_TRACE(d);
        const MeshData mesh = d == 10 ? makeTen() : makeDigit(d);
        const std::vector<Box> boxes = digitColliderBoxes(d);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_LE(boxes.size(), 7u);
        const Box bounds = meshBounds(mesh);
        for (const Box& b : boxes) {
            for (int i = 0; i < 3; ++i) {
                // A box may stick out of the mesh's bounds by at most 0.02 on any axis, depth
                // included.
                EXPECT_GE(b.center[i] - b.halfExtents[i],
                          bounds.center[i] - bounds.halfExtents[i] - 0.02f);
                EXPECT_LE(b.center[i] + b.halfExtents[i],
                          bounds.center[i] + bounds.halfExtents[i] + 0.02f);
            }
        }
        // The boxes cover the glyph, and are mostly glyph rather than air.
        const Silhouette glyph = silhouette(mesh);
        int glyphCells = 0, covered = 0;
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                if (!glyph[static_cast<size_t>(y * kGrid + x)]) continue;
                ++glyphCells;
                const Vec2 p = cellCenter(x, y);
                for (const Box& b : boxes) {
                    if (glm::all(glm::lessThanEqual(glm::abs(p - Vec2(b.center)),
                                                    Vec2(b.halfExtents) + 0.01f))) {
                        ++covered;
                        // Stops at the first box, so a cell under overlapping boxes is counted
                        // once and the covered share cannot exceed 1.
                        break;
                    }
                }
            }
        }
        EXPECT_GT(static_cast<float>(covered) / static_cast<float>(glyphCells), 0.97f);
        for (const Box& b : boxes) {
            int inside = 0, filled = 0;
            for (int y = 0; y < kGrid; ++y) {
                for (int x = 0; x < kGrid; ++x) {
                    if (!glm::all(glm::lessThanEqual(glm::abs(cellCenter(x, y) - Vec2(b.center)),
                                                     Vec2(b.halfExtents))))
                        continue;
                    ++inside;
                    filled += glyph[static_cast<size_t>(y * kGrid + x)] ? 1 : 0;
                }
            }
            // A box too small to hold any cell centre gives 0 / 1 and fails here, instead of
            // dividing by zero.
            EXPECT_GT(static_cast<float>(filled) / static_cast<float>(std::max(inside, 1)), 0.5f)
                << "box at " << b.center.x << ", " << b.center.y;
        }
    }
    EXPECT_TRUE(digitColliderBoxes(0).empty());
    EXPECT_TRUE(digitColliderBoxes(11).empty());
}

}  // namespace
}  // namespace th

/*
 * Builds the generated meshes and tests them as geometry, with no drawing involved. One table of
 * named meshes goes through topology checks for closed surfaces, consistent winding and outward
 * normals, while a second compares bounding boxes with expected sizes. For digits, the triangles
 * are flattened onto a square grid of filled cells, and these silhouettes serve both to compare
 * digits with each other and to measure how well the collider boxes fit. The grid and its cell
 * centres are shared by those tests, so glyph and box are sampled at the same points.
 */
#include "platform/render/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace th::gfx {
namespace {

struct Named {
    std::string name;
    MeshData mesh;
    // False for a surface with a rim, such as the plane: its border edges have no opposite, so the
    // edge and volume checks are skipped for it.
    bool closed = true;
};

std::vector<Named> allMeshes() {
    std::vector<Named> out = {
        {"box", makeBox()},
        {"rounded box", makeRoundedBox()},
        {"sphere", makeSphere()},
        {"cylinder", makeCylinder()},
        {"cone", makeCone()},
        {"torus", makeTorus()},
        {"plane", makePlane(), false},
        {"ten", makeTen()},
        {"diamond", makeDiamond()},
        {"magnet", makeMagnet()},
        {"magnet tips", makeMagnetTips()},
        {"door", makeDoor()},
    };
    // Digits start at 1 because makeDigit gives an empty mesh for 0 and for 10; the ten has its
    // own maker.
    for (int d = 1; d <= 9; ++d) out.push_back({"digit " + std::to_string(d), makeDigit(d)});
    return out;
}

// Vertices at the same place are one vertex for topology (normals may differ at creases).
using Key = std::tuple<long, long, long>;
// Rounds each coordinate to steps of 0.0001, so 0.5 becomes 5000 and tiny float differences
// between copies of a corner normally vanish. Integer keys also give the edge map an exact
// ordering.
Key keyOf(Vec3 p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// The ASSERTs guard what follows, such as indices that must be in range before they are used, and
// end the whole test at the first bad mesh. The EXPECTs let the remaining meshes be checked.
TEST(Meshes, AreValidClosedAndOutwardFacing) {
    for (const Named& n : allMeshes()) {
        SCOPED_TRACE(n.name);
        const MeshData& m = n.mesh;
        ASSERT_FALSE(m.vertices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (const Vertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);

        // Every edge, walked both ways as often, means no holes and consistent winding.
        std::map<std::pair<Key, Key>, int> edges;
        float volume = 0.0f;
        int facingAway = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vertex& a = m.vertices[m.indices[t]];
            const Vertex& b = m.vertices[m.indices[t + 1]];
            const Vertex& c = m.vertices[m.indices[t + 2]];
            const Vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_GT(glm::length(cross), 0.0f) << "zero-area triangle " << t / 3;
            // The cross product gives the side the winding faces; it must agree with the summed
            // corner normals, since smooth shading lets single normals lean away from the flat
            // face.
            if (glm::dot(cross, a.normal + b.normal + c.normal) <= 0.0f) ++facingAway;
            // Signed volume of the tetrahedron from the origin to this triangle. Over a closed
            // surface the parts outside cancel, leaving the enclosed volume, positive when the
            // winding faces outward.
            volume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6.0f;
            const std::array<Key, 3> k = {keyOf(a.position), keyOf(b.position), keyOf(c.position)};
            for (int e = 0; e < 3; ++e) {
                const Key from = k[static_cast<size_t>(e)],
                          to = k[static_cast<size_t>((e + 1) % 3)];
                // Both directions of an edge share one entry, lower key first: one way adds 1, the
                // other subtracts 1, so a matched pair ends at 0. An edge whose two ends round to
                // the same key only ever subtracts, and so is reported as open.
                if (from < to) {
                    ++edges[{from, to}];
                } else {
                    --edges[{to, from}];
                }
            }
        }
        EXPECT_EQ(facingAway, 0) << "triangles whose winding disagrees with their normals";
        if (!n.closed) continue;
        int open = 0;
        for (const auto& [edge, balance] : edges) open += balance != 0 ? 1 : 0;
        EXPECT_EQ(open, 0) << "edges without a matching opposite edge";
        // Balanced edges alone would also accept a mesh turned completely inside out, normals
        // included; its volume would be negative.
        EXPECT_GT(volume, 0.0f);
    }
}

TEST(Meshes, HaveTheirDocumentedSizes) {
    struct Case {
        const char* name;
        MeshData mesh;
        Vec3 center, halfExtents;
        float tolerance;
    };
    const Case cases[] = {
        {"box", makeBox(), Vec3(0), Vec3(0.5f), 1e-6f},
        {"rounded box", makeRoundedBox(), Vec3(0), Vec3(0.5f), 1e-5f},
        {"sphere", makeSphere(), Vec3(0), Vec3(0.5f), 1e-3f},
        {"cylinder", makeCylinder(), Vec3(0), Vec3(0.5f), 1e-3f},
        {"plane", makePlane(), Vec3(0), Vec3(0.5f, 0.0f, 0.5f), 1e-6f},
        {"torus", makeTorus(), Vec3(0), Vec3(0.5f, 0.15f, 0.5f), 1e-3f},
        {"diamond", makeDiamond(), Vec3(0, -0.04f, 0), Vec3(0.5f, 0.46f, 0.5f), 0.01f},
        {"door", makeDoor(), Vec3(0.25f, 0, 0), Vec3(0.25f, 0.5f, 0.09f), 0.01f},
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
        // The 6 and 9 reach lower by the bar's drop. The top stays put, so the full height grows
        // by the drop while the centre sinks by half of it.
        const float bar = d == 6 || d == 9 ? kTurnBarDrop : 0.0f;
        EXPECT_NEAR(b.halfExtents.y * 2.0f, kDigitHeight + bar, 0.015f);
        EXPECT_NEAR(b.halfExtents.z * 2.0f, kDigitDepth, 1e-4f);
        EXPECT_NEAR(b.center.y, -bar * 0.5f, 0.01f);
        EXPECT_GT(b.halfExtents.x, 0.15f);
        EXPECT_LT(b.halfExtents.x, 0.4f);
    }
    EXPECT_TRUE(makeDigit(0).vertices.empty());
    EXPECT_TRUE(makeDigit(10).vertices.empty());
}

// The glyph seen from the front, as filled cells of a grid over x and y from -0.8 to 0.8.
constexpr int kGrid = 64;
constexpr float kExtent = 0.8f;
using Silhouette = std::vector<bool>;

// A cell is 1.6 / 64 = 0.025 wide, so cell 0 is centred at -0.7875 and cell 63 at 0.7875. Row 0 is
// the lowest y.
Vec2 cellCenter(int x, int y) {
    return Vec2(-kExtent) + (Vec2(x, y) + 0.5f) * (2.0f * kExtent / kGrid);
}

// Drops z and fills each cell whose centre lies in some triangle. Front and back faces land on the
// same cells, which does no harm as cells are only ever set.
Silhouette silhouette(const MeshData& m) {
    Silhouette s(kGrid * kGrid, false);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec2 a(m.vertices[m.indices[t]].position), b(m.vertices[m.indices[t + 1]].position),
            c(m.vertices[m.indices[t + 2]].position);
        auto edge = [](Vec2 p, Vec2 q, Vec2 r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        const float area = edge(a, b, c);
        // Side walls seen edge-on flatten to almost no area; they add nothing to the outline and
        // would make the divisions below blow up.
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
                // for either winding, so back faces need no separate case.
                const float w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area,
                            w2 = edge(a, b, p) / area;
                if (w0 >= 0 && w1 >= 0 && w2 >= 0) s[static_cast<size_t>(y * kGrid + x)] = true;
            }
        }
    }
    return s;
}

// Reversing the row-major cells sends (x, y) to (63 - x, 63 - y), a half turn about the origin,
// because the grid is centred there.
Silhouette turnedHalfway(const Silhouette& s) {
    return Silhouette(s.rbegin(), s.rend());
}

// Share of the cells filled in either picture that are filled in just one: 0 for equal shapes, 1
// for shapes that never overlap. Two shapes of 100 cells sharing 80 give 40 / 120, about 0.33. Two
// empty pictures count as equal.
float difference(const Silhouette& a, const Silhouette& b) {
    int differ = 0, filled = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differ += a[i] != b[i] ? 1 : 0;
        filled += a[i] || b[i] ? 1 : 0;
    }
    return filled ? static_cast<float>(differ) / static_cast<float>(filled) : 0.0f;
}

TEST(Meshes, DigitsDifferEvenTurnedUpsideDown) {
    std::vector<Silhouette> digits;
    for (int d = 1; d <= 9; ++d) digits.push_back(silhouette(makeDigit(d)));
    for (int a = 0; a < 9; ++a) {
        // Each pair is taken once: turning a instead of b would give the same difference. A digit
        // is not compared with its own half turn, which may well look alike.
        for (int b = a + 1; b < 9; ++b) {
            EXPECT_GT(difference(digits[a], digits[b]), 0.15f) << a + 1 << " vs " << b + 1;
            // A piece lying upside down must not pass for another digit (6 and 9 above all).
            EXPECT_GT(difference(digits[a], turnedHalfway(digits[b])), 0.15f)
                << a + 1 << " vs " << b + 1 << " upside down";
        }
    }
}

TEST(Meshes, ColliderBoxesFollowTheGlyph) {
    for (int d = 1; d <= 10; ++d) {
        SCOPED_TRACE(d);
        const MeshData mesh = d == 10 ? makeTen() : makeDigit(d);
        const std::vector<Box> boxes = digitColliderBoxes(d);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_LE(boxes.size(), 7u);
        const Box bounds = meshBounds(mesh);
        for (const Box& b : boxes) {
            for (int i = 0; i < 3; ++i) {
                // Boxes may stick out of the mesh's bounds by at most 0.02 on each axis, depth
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
                        // Stop at the first box that holds the cell, or overlapping boxes would
                        // count it twice and hide gaps elsewhere.
                        break;
                    }
                }
            }
        }
        EXPECT_GT(static_cast<float>(covered) / static_cast<float>(glyphCells), 0.97f);
        // Checked box by box, so that one mostly empty box cannot hide behind well-filled ones.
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
            // A box too small to hold any cell centre gives 0 / 1 and fails, rather than dividing
            // by zero.
            EXPECT_GT(static_cast<float>(filled) / static_cast<float>(std::max(inside, 1)), 0.5f)
                << "box at " << b.center.x << ", " << b.center.y;
        }
    }
    EXPECT_TRUE(digitColliderBoxes(0).empty());
    EXPECT_TRUE(digitColliderBoxes(11).empty());
}

TEST(Meshes, MakeMeshCoversEveryKind) {
    // Relies on the kinds being numbered from 0 without gaps. The 5 is a valid digit, needed
    // because the digit kind would otherwise come out empty.
    for (int k = 0; k < kMeshKindCount; ++k) {
        const auto kind = static_cast<MeshKind>(k);
        const MeshData m = makeMesh(kind, 5);
        EXPECT_FALSE(m.indices.empty()) << "kind " << k;
    }
    // Shows that the number passed along really selects the digit.
    EXPECT_EQ(makeMesh(MeshKind::Digit, 3).indices, makeDigit(3).indices);
}

}  // namespace
}  // namespace th::gfx

/*
 * Builds simple solids as triangle meshes by sampling each surface in rows of points with normals,
 * then joining neighbouring points. Triangle indices are computed from the order in which vertices
 * were added, so the loops that add points and those that join them must change together. Points
 * are repeated where flat faces need their own normals. Sphere, torus and revolved shapes also
 * repeat the first column at the end, so their joining loops need no wrap-around; the slab wraps
 * its outline with a modulo instead.
 */
#include "platform/visual/primitive_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/visual/mesh_building.h"

namespace th::gfx {

using namespace building;

MeshData makeBox() {
    MeshData m;
    for (const Face& f : kFaces) {
        const Vec3 c = f.n * 0.5f;
        // The corners go round as -u-v, +u-v, +u+v, -u+v, which is counter-clockwise from outside
        // as long as cross(u, v) points along n.
        const uint32_t a = addVertex(m, c - f.u * 0.5f - f.v * 0.5f, f.n);
        addVertex(m, c + f.u * 0.5f - f.v * 0.5f, f.n);
        addVertex(m, c + f.u * 0.5f + f.v * 0.5f, f.n);
        addVertex(m, c - f.u * 0.5f + f.v * 0.5f, f.n);
        addQuad(m, a, a + 1, a + 2, a + 3);
    }
    return m;
}

MeshData makeRoundedBox() {
    return makeRoundedBox(Vec3(1.0f), 0.12f);
}

MeshData makeRoundedBox(Vec3 size, float radius, int cornerSegments) {
    const Vec3 half = size * 0.5f;
    // The limit keeps the inner box from turning inside out; a unit cube with radius 0.5 has an
    // inner box of size zero and becomes a sphere.
    const float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    const Vec3 inner = half - r;
    const int k = std::max(cornerSegments, 1);
    // Coordinates along each axis: the flat middle plus corner samples spaced for even angles on
    // the rounding.
    // A side no longer than the rounding has no flat middle: its two middle samples would make
    // slivers, so samples closer than a hair are one.
    std::array<std::vector<float>, 3> coords;
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<float>& c = coords[static_cast<size_t>(axis)];
        auto add = [&c](float x) {
            if (c.empty() || x - c.back() > 1e-5f) c.push_back(x);
        };
        // Runs from the outer edge inwards so that the samples ascend, as the duplicate test in
        // add needs. For half 0.5, r 0.12 and k 4 they go from -0.5 (tan 45 = 1) to -0.38, and the
        // second loop mirrors them.
        for (int i = k; i >= 0; --i)
            add(-inner[axis] - r * std::tan(45.0f * kDegToRad * static_cast<float>(i) / k));
        for (int i = 0; i <= k; ++i)
            add(inner[axis] + r * std::tan(45.0f * kDegToRad * static_cast<float>(i) / k));
    }
    // The sign of the axis can be ignored because the samples lie symmetrically about 0.
    auto axisOf = [](Vec3 a) { return a.x != 0.0f ? 0 : (a.y != 0.0f ? 1 : 2); };
    MeshData m;
    for (const Face& f : kFaces) {
        const auto base = static_cast<uint32_t>(m.vertices.size());
        const std::vector<float>& us = coords[static_cast<size_t>(axisOf(f.u))];
        const std::vector<float>& vs = coords[static_cast<size_t>(axisOf(f.v))];
        for (float s : us) {
            for (float t : vs) {
                const Vec3 p = f.n * half + f.u * s + f.v * t;
                // The nearest point of the inner box is the centre of the rounding, and the vertex
                // goes r away from it towards p. In the flat middle this gives p itself; for p =
                // (0.5, 0.5, 0) and r = 0.12, q is (0.38, 0.38, 0) and the vertex lands near
                // (0.465, 0.465, 0).
                const Vec3 q = glm::clamp(p, -inner, inner);
                const Vec3 d = p - q;
                // Without rounding the offset vanishes: the face's own normal then.
                const Vec3 n = glm::length(d) > 1e-6f ? glm::normalize(d) : f.n;
                addVertex(m, q + n * r, n);
            }
        }
        const auto nu = static_cast<uint32_t>(us.size()), nv = static_cast<uint32_t>(vs.size());
        for (uint32_t i = 0; i + 1 < nu; ++i) {
            for (uint32_t j = 0; j + 1 < nv; ++j) {
                // Samples along v are contiguous, so + nv steps along u and + 1 along v.
                const uint32_t a = base + i * nv + j;
                addQuad(m, a, a + nv, a + nv + 1, a + 1);
            }
        }
    }
    return m;
}

MeshData makeSphere() {
    constexpr int kRings = 16, kSegments = 32;
    MeshData m;
    for (int i = 0; i <= kRings; ++i) {
        const float theta = kPi * static_cast<float>(i) / kRings;
        for (int j = 0; j <= kSegments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / kSegments;
            // Exact poles, so that their zero-area triangles are recognised and left out.
            const float st = (i == 0 || i == kRings) ? 0.0f : std::sin(theta);
            const Vec3 n(st * std::cos(phi), std::cos(theta), st * std::sin(phi));
            addVertex(m, n * 0.5f, n);
        }
    }
    for (uint32_t i = 0; i < kRings; ++i) {
        for (uint32_t j = 0; j < kSegments; ++j) {
            // Each row has 33 points, the last one on top of the first, so b is the point below a.
            // Growing phi runs leftwards seen from outside, which makes a, a + 1, b + 1, b
            // counter-clockwise.
            const uint32_t a = i * (kSegments + 1) + j, b = a + kSegments + 1;
            addQuad(m, a, a + 1, b + 1, b);
        }
    }
    return m;
}

namespace {

// Side of a cylinder or cone (topRadius 0) with smooth normals, plus flat caps.
MeshData makeRevolved(float topRadius) {
    constexpr int kSegments = 36;
    // Also the upward lean of the side normal: 0 for a cylinder, 0.5 for the cone, whose side
    // falls 0.5 outwards over a height of 1.
    const float slope = 0.5f - topRadius;  // radius lost over the unit height
    MeshData m;
    for (int j = 0; j <= kSegments; ++j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / kSegments;
        const float mid = 2.0f * kPi * (static_cast<float>(j) + 0.5f) / kSegments;
        const Vec3 dir(std::cos(phi), 0.0f, std::sin(phi));
        // All columns of a cone meet at the apex, so each copy of that point takes a normal turned
        // half a segment, 5 degrees, past its column.
        const Vec3 topDir = topRadius > 0.0f ? dir : Vec3(std::cos(mid), 0.0f, std::sin(mid));
        addVertex(m, dir * 0.5f + Vec3(0, -0.5f, 0), dir + Vec3(0, slope, 0));
        addVertex(m, dir * topRadius + Vec3(0, 0.5f, 0), topDir + Vec3(0, slope, 0));
    }
    for (uint32_t j = 0; j < kSegments; ++j) {
        // Each column added a bottom and a top vertex, so the bottom ones have even indices and
        // the top ones odd.
        const uint32_t b = 2 * j;
        addQuad(m, b, b + 1, b + 3, b + 2);
    }
    for (int end = 0; end < 2; ++end) {
        const float y = end == 0 ? -0.5f : 0.5f;
        const float r = end == 0 ? 0.5f : topRadius;
        // The cone has no top cap, since its radius there is 0.
        if (r <= 0.0f) continue;
        const Vec3 n(0.0f, y * 2.0f, 0.0f);
        const uint32_t c = addVertex(m, {0.0f, y, 0.0f}, n);
        for (int j = 0; j <= kSegments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / kSegments;
            addVertex(m, {r * std::cos(phi), y, r * std::sin(phi)}, n);
        }
        for (uint32_t j = 0; j < kSegments; ++j) {
            // Growing phi turns from +x to +z, which is counter-clockwise seen from below; the top
            // cap therefore swaps its rim points.
            if (end == 0) {
                addTriangle(m, c, c + 1 + j, c + 2 + j);
            } else {
                addTriangle(m, c, c + 2 + j, c + 1 + j);
            }
        }
    }
    return m;
}

}  // namespace

MeshData makeCylinder() {
    return makeRevolved(0.5f);
}

MeshData makeCone() {
    return makeRevolved(0.0f);
}

MeshData makeTorus() {
    constexpr int kAround = 40, kTube = 16;
    constexpr float kMajor = 0.35f, kMinor = 0.15f;
    MeshData m;
    for (int i = 0; i <= kAround; ++i) {
        const float phi = 2.0f * kPi * static_cast<float>(i) / kAround;
        for (int j = 0; j <= kTube; ++j) {
            const float theta = 2.0f * kPi * static_cast<float>(j) / kTube;
            const Vec3 n(std::cos(theta) * std::cos(phi), std::sin(theta),
                         std::cos(theta) * std::sin(phi));
            const Vec3 center(kMajor * std::cos(phi), 0.0f, kMajor * std::sin(phi));
            addVertex(m, center + n * kMinor, n);
        }
    }
    for (uint32_t i = 0; i < kAround; ++i) {
        for (uint32_t j = 0; j < kTube; ++j) {
            // Rows go around the ring and columns around the tube; both close on a repeated point,
            // so a row has 17 vertices.
            const uint32_t a = i * (kTube + 1) + j, b = a + kTube + 1;
            addQuad(m, a, a + 1, b + 1, b);
        }
    }
    return m;
}

MeshData makePlane() {
    MeshData m;
    const Vec3 up(0, 1, 0);
    const uint32_t a = addVertex(m, {-0.5f, 0, -0.5f}, up);
    addVertex(m, {-0.5f, 0, 0.5f}, up);
    addVertex(m, {0.5f, 0, 0.5f}, up);
    addVertex(m, {0.5f, 0, -0.5f}, up);
    addQuad(m, a, a + 1, a + 2, a + 3);
    return m;
}

namespace {

// The outline of a slab at its widest, counter-clockwise, `cornerSteps` + 1 points a corner.
std::vector<Vec2> slabOutline(const SlabShape& shape, int cornerSteps) {
    // Fewer than three sides would enclose no area, and 0 would divide by zero below.
    const int n = std::max(3, shape.sides);
    const float half = 180.0f / static_cast<float>(n);
    // The corner circle touches both sides meeting at the corner.
    const float r = std::min(shape.cornerRadius, shape.radius * std::cos(half * kDegToRad) * 0.5f);
    // Puts the corner circle's centre exactly r from both sides. With 6 sides, radius 0.5 and r
    // 0.08 it is 0.5 - 0.08 / cos(30) = 0.408 from the origin.
    const float centre = shape.radius - r / std::cos(half * kDegToRad);
    std::vector<Vec2> outline;
    for (int c = 0; c < n; ++c) {
        const float at = 90.0f + 360.0f * static_cast<float>(c) / static_cast<float>(n);
        if (r <= 0.0f) {  // a sharp corner is one point
            outline.push_back(polar(at) * shape.radius);
            continue;
        }
        for (int k = 0; k <= cornerSteps; ++k) {
            // The arc spans the directions of the two side normals, 60 to 120 degrees for a
            // hexagon's first corner. The next corner starts at 120 too, so the straight side
            // between them needs no points of its own.
            const float a = at - half + 2.0f * half * static_cast<float>(k) / cornerSteps;
            outline.push_back(polar(at) * centre + polar(a) * r);
        }
    }
    return outline;
}

}  // namespace

MeshData makeSlab(const SlabShape& shape, Detail detail) {
    const int cornerSteps = detail == Detail::Full ? 4 : 2;
    const int rimSteps = detail == Detail::Full ? 3 : 1;
    const std::vector<Vec2> outline = slabOutline(shape, cornerSteps);
    const auto count = static_cast<uint32_t>(outline.size());
    // Capped at half the depth so that the straight part of the side, from -flat to flat, cannot
    // become negative.
    const float e = std::min(shape.edgeRadius, shape.depth * 0.5f);
    const float flat = shape.depth * 0.5f - e;
    // Outward normals of the outline, from its neighbours.
    std::vector<Vec2> normals(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Adding count before subtracting 1 keeps the unsigned index from wrapping below zero at i
        // = 0.
        const Vec2 along = outline[(i + 1) % count] - outline[(i + count - 1) % count];
        normals[i] = glm::normalize(Vec2(along.y, -along.x));
    }
    MeshData m;
    // Rings around the rim from the bottom face's edge (-90 degrees) to the top face's (90).
    std::vector<uint32_t> rings;
    for (int end = 0; end < 2; ++end) {
        for (int k = 0; k <= rimSteps; ++k) {
            // Full detail gives rings at -90, -60, -30, 0 and then 0, 30, 60, 90 degrees. The two
            // rings at 0 lie at -flat and flat, and joining them makes the straight side.
            const float a = (end == 0 ? -90.0f : 0.0f) + 90.0f * static_cast<float>(k) / rimSteps;
            const Vec2 cs = polar(a);
            rings.push_back(static_cast<uint32_t>(m.vertices.size()));
            for (uint32_t i = 0; i < count; ++i) {
                // The inset is the whole edge radius at the faces (cosine 0) and nothing at the
                // widest part (cosine 1).
                const Vec2 xy = outline[i] - normals[i] * e * (1.0f - cs.x);
                addVertex(m, Vec3(xy, (end == 0 ? -flat : flat) + e * cs.y),
                          Vec3(normals[i] * cs.x, cs.y));
            }
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t j = (i + 1) % count;
            addQuad(m, rings[r] + i, rings[r] + j, rings[r + 1] + j, rings[r + 1] + i);
        }
    }
    for (int end = 0; end < 2; ++end) {
        const float z = end == 0 ? -shape.depth * 0.5f : shape.depth * 0.5f;
        const Vec3 n(0.0f, 0.0f, end == 0 ? -1.0f : 1.0f);
        const uint32_t ring = end == 0 ? rings.front() : rings.back();
        const uint32_t centre = addVertex(m, Vec3(0.0f, 0.0f, z), n);
        const auto base = static_cast<uint32_t>(m.vertices.size());
        // The face repeats its edge ring with the flat normal n. These copies start at base, after
        // the centre vertex, and the fan below indexes them.
        for (uint32_t i = 0; i < count; ++i) addVertex(m, m.vertices[ring + i].position, n);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t j = (i + 1) % count;
            // The outline runs counter-clockwise seen from +z, so the bottom face reverses it to
            // face -z.
            if (end == 0) {
                addTriangle(m, centre, base + j, base + i);
            } else {
                addTriangle(m, centre, base + i, base + j);
            }
        }
    }
    return m;
}

}  // namespace th::gfx

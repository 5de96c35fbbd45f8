// Helpers that procedural meshes are built with, the platform's shapes and the game's alike.
#pragma once

#include <array>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/visual/mesh_data.h"

namespace th::gfx::building {

inline constexpr float kPi = 3.14159265358979323846f;

inline Vec2 polar(float degrees) {
    return {std::cos(degrees * kDegToRad), std::sin(degrees * kDegToRad)};
}

inline uint32_t addVertex(MeshData& m, Vec3 p, Vec3 n) {
    m.vertices.push_back({p, glm::normalize(n)});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Zero-area triangles (at poles and collapsed cap rings) are left out.
inline void addTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
               pc = m.vertices[c].position;
    if (pa == pb || pb == pc || pa == pc) return;
    m.indices.insert(m.indices.end(), {a, b, c});
}

inline void addQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

inline void append(MeshData& dst, const MeshData& src, const Mat4& transform) {
    const glm::mat3 linear(transform);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;
    const auto base = static_cast<uint32_t>(dst.vertices.size());
    for (const Vertex& v : src.vertices) {
        dst.vertices.push_back(
            {Vec3(transform * Vec4(v.position, 1.0f)), glm::normalize(normalMatrix * v.normal)});
    }
    for (size_t i = 0; i < src.indices.size(); i += 3) {
        const uint32_t a = base + src.indices[i], b = base + src.indices[i + 1],
                       c = base + src.indices[i + 2];
        if (mirrored) {
            dst.indices.insert(dst.indices.end(), {a, c, b});
        } else {
            dst.indices.insert(dst.indices.end(), {a, b, c});
        }
    }
}

inline Mat4 placed(Vec3 center, Vec3 size) {
    return glm::scale(glm::translate(Mat4(1.0f), center), size);
}

// The six faces of an axis-aligned cube: outward normal n and in-face axes with u x v = n.
struct Face {
    Vec3 n, u, v;
};
inline constexpr std::array<Face, 6> kFaces = {{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
}};

// Flat-shaded triangle facing away from `inside` (the shapes using it are convex).
inline void addFacet(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 inside) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    const uint32_t i = addVertex(m, a, n);
    addVertex(m, b, n);
    addVertex(m, c, n);
    addTriangle(m, i, i + 1, i + 2);
}

}  // namespace th::gfx::building

// Checks a mesh's topology: valid indices, unit normals, triangles facing the way their normals
// do, and (for a closed mesh) every edge matched by its opposite, enclosing a positive volume.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "platform/visual/mesh_data.h"

namespace th::gfx::testing {

// Vertices at the same place are one vertex for topology (normals may differ at creases).
using Key = std::tuple<long, long, long>;
inline Key keyOf(Vec3 p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

inline void expectValidMesh(const MeshData& m, bool closed = true) {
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
        if (glm::dot(cross, a.normal + b.normal + c.normal) <= 0.0f) ++facingAway;
        volume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6.0f;
        const std::array<Key, 3> k = {keyOf(a.position), keyOf(b.position), keyOf(c.position)};
        for (int e = 0; e < 3; ++e) {
            const Key from = k[static_cast<size_t>(e)], to = k[static_cast<size_t>((e + 1) % 3)];
            if (from < to) {
                ++edges[{from, to}];
            } else {
                --edges[{to, from}];
            }
        }
    }
    EXPECT_EQ(facingAway, 0) << "triangles whose winding disagrees with their normals";
    if (!closed) return;
    int open = 0;
    for (const auto& [edge, balance] : edges) open += balance != 0 ? 1 : 0;
    EXPECT_EQ(open, 0) << "edges without a matching opposite edge";
    EXPECT_GT(volume, 0.0f);
}

}  // namespace th::gfx::testing

// Mesh geometry on the CPU (no OpenGL here): an indexed triangle list, counter-clockwise seen
// from outside, made of closed surfaces unless noted, about one unit big and centred on the
// origin unless noted.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace th::gfx {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// An axis-aligned box in a mesh's local space.
struct Box {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.0f};
};

// Coarse versions of detailed shapes keep their outline with a fraction of the triangles, for
// shadow maps and distant meshes; simple shapes have one detail only.
enum class Detail : uint8_t { Full, Coarse };

// Smallest box holding every vertex (zero box for an empty mesh).
Box meshBounds(const MeshData& mesh);

// The axis-aligned box holding a box under a transform.
Box transformBox(const Box& box, const Mat4& transform);

}  // namespace th::gfx

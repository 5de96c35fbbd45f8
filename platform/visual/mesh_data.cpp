/*
 * Computes axis-aligned boxes as centre and half extents, from a mesh's vertices or from another
 * box under an affine transform.
 */
#include "platform/visual/mesh_data.h"

#include <glm/glm.hpp>

namespace th::gfx {

Box meshBounds(const MeshData& mesh) {
    if (mesh.vertices.empty()) return {};
    Vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const Vertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Box transformBox(const Box& box, const Mat4& transform) {
    const Vec3 c(transform * Vec4(box.center, 1.0f));
    const glm::mat3 a(transform);
    // Absolute columns add up the farthest reach on each axis: a 90 degree turn about z takes half
    // extents (1, 2, 3) to (2, 1, 3).
    const Vec3 e = glm::abs(a[0]) * box.halfExtents.x + glm::abs(a[1]) * box.halfExtents.y +
                   glm::abs(a[2]) * box.halfExtents.z;
    return {c, e};
}

}  // namespace th::gfx

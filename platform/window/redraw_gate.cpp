#include "platform/window/redraw_gate.h"

#include <algorithm>
#include <cmath>

#include "platform/render/renderer.h"

namespace th {

namespace {

// A mesh that moved less than this part of a pixel since the frame on screen shows the same: a
// heap at rest still creeps by a few millionths of a unit a frame in the physics, which would
// otherwise redraw a still level every frame. The gate compares with the frame on screen, so a
// creep that adds up to more is drawn.
constexpr float kStillPixels = 0.1f;

// World units one pixel spans at `point` for `camera` on a screen `height` pixels tall.
float pixelSpan(const gfx::Camera3D& camera, Vec3 point, int height) {
    const float focal = camera.projection[1][1] * static_cast<float>(std::max(height, 1)) * 0.5f;
    if (focal <= 0.0f) return 0.0f;
    // A perspective projection's w is the depth in front of the camera; an orthographic one's is 1.
    const bool perspective = camera.projection[2][3] != 0.0f;
    const float depth = perspective ? -(camera.view * Vec4(point, 1.0f)).z : 1.0f;
    return depth > 0.0f ? depth / focal : 0.0f;
}

bool sameMesh(const gfx::MeshInstance& a, const gfx::MeshInstance& b, const gfx::Camera3D& camera,
              int height) {
    if (a.model == b.model) return a == b;
    gfx::MeshInstance moved = a;
    moved.model = b.model;
    if (!(moved == b)) return false;
    // Each element moves a point of the mesh's unit extent by at most that much.
    const float limit = kStillPixels * pixelSpan(camera, Vec3(a.model[3]), height);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!(std::abs(a.model[c][r] - b.model[c][r]) <= limit)) return false;
        }
    }
    return true;
}

bool sameMeshes(const gfx::RenderList& a, const gfx::RenderList& b, int height) {
    return std::equal(a.meshes.begin(), a.meshes.end(), b.meshes.begin(), b.meshes.end(),
                      [&](const gfx::MeshInstance& x, const gfx::MeshInstance& y) {
                          return sameMesh(x, y, a.camera, height);
                      });
}

}  // namespace

bool RedrawGate::showsTheSame(const gfx::RenderList& list, std::optional<size_t> cover,
                              int height) {
    if (cover != shownCover_) return false;
    if (!cover) {
        if (list == shown_) return true;
        if (!sameMeshes(list, shown_, height)) return false;
        // The rest compared as a whole, with the meshes on screen kept for the next frame.
        std::vector<gfx::MeshInstance> onScreen = std::move(shown_.meshes);
        shown_.meshes = list.meshes;
        const bool same = list == shown_;
        shown_.meshes = std::move(onScreen);
        return same;
    }
    const auto from = static_cast<std::ptrdiff_t>(*cover);
    return std::equal(list.ui.begin() + from, list.ui.end(), shown_.ui.begin() + from,
                      shown_.ui.end());
}

bool RedrawGate::needsDraw(const gfx::RenderList& list, glm::ivec2 size, bool contentsLost) {
    const std::optional<size_t> cover = gfx::opaqueUiCover(list, size.x, size.y);
    if (valid_ && !contentsLost && size == size_ && showsTheSame(list, cover, size.y)) return false;
    shown_ = list;
    shownCover_ = cover;
    size_ = size;
    valid_ = true;
    return true;
}

}  // namespace th

#include "platform/render/shadow_pass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_pass.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

namespace {

// The frustum is fitted tightly around the casters (the mat's frame, the heap, the merge box;
// the table and the mat receive but cast nothing): 768 texels across it are about a pixel and a
// half of the screen, which the two bilinear lookups smooth, at little more than half the fill
// and the copy that 1024 cost a software rasteriser.
constexpr int kShadowSize = 768;

// Resting bodies tremble by a few millionths from step to step: far below a texel of the map
// (about a hundredth of a unit), so such a frame keeps the map. Drift adds up against the
// drawn map and draws it again.
constexpr float kStill = 1e-4f;

bool still(float x, float y) {
    return std::abs(x - y) <= kStill;
}

// A key is the light's view-projection, then per caster its mesh, variant and model matrix.
constexpr size_t kHeader = 16, kPerCaster = 18;

// Whether two keys have the same frustum and the same shapes in the same order.
bool sameLayout(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size() || a.size() < kHeader ||
        !std::equal(a.begin(), a.begin() + kHeader, b.begin()))
        return false;
    for (size_t at = kHeader; at < a.size(); at += kPerCaster)
        if (a[at] != b[at] || a[at + 1] != b[at + 1]) return false;
    return true;
}

// Whether caster `i` stands where it stood, in two keys of the same layout.
bool casterStill(const std::vector<float>& a, const std::vector<float>& b, size_t i) {
    const size_t at = kHeader + i * kPerCaster + 2;
    return std::equal(a.begin() + at, a.begin() + at + 16, b.begin() + at, still);
}

}  // namespace

bool ShadowPass::create(Map& map) {
    glGenTextures(1, &map.texture);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GLES 3 has no border colour: lookups outside the map count as lit in the shader instead.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &map.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return complete;
}

bool ShadowPass::init(std::string& error) {
    program_ = link(kShadowVertex, kShadowFragment, error);
    if (!program_) return false;
    lightViewProjUniform_ = glGetUniformLocation(program_, "uLightViewProj");
    key_.clear();
    lastKey_.clear();
    liveKey_.clear();
    stillKey_.clear();
    if (!create(still_) || !create(live_)) {
        error = "shadow framebuffer incomplete";
        return false;
    }
    sampled_ = live_.texture;
    return true;
}

void ShadowPass::release() {
    if (program_) glDeleteProgram(program_);
    for (Map* map : {&still_, &live_}) {
        if (map->texture) glDeleteTextures(1, &map->texture);
        if (map->fbo) glDeleteFramebuffers(1, &map->fbo);
        *map = {};
    }
    program_ = sampled_ = 0;
    liveKey_.clear();
    stillKey_.clear();
}

// An orthographic light frustum around the casters, deep enough to reach every receiver.
bool ShadowPass::fit(const RenderList& list, const MeshPass& meshes) {
    Vec3 dir = list.lightDirection;
    if (glm::length(dir) < 1e-6f) return false;
    dir = glm::normalize(dir);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 view = glm::lookAt(Vec3(0.0f), dir, up);
    Vec3 casterLo(1e30f), casterHi(-1e30f), allLo(1e30f);
    bool any = false;
    for (const MeshInstance& m : list.meshes) {
        const std::optional<Box> world = meshes.worldBounds(m);
        if (!world) continue;
        const Box light = transformBox(*world, view);
        allLo = glm::min(allLo, light.center - light.halfExtents);
        if (meshes.castsShadow(m)) {
            casterLo = glm::min(casterLo, light.center - light.halfExtents);
            casterHi = glm::max(casterHi, light.center + light.halfExtents);
            any = true;
        }
    }
    if (!any) return false;
    // Snapping the frustum to coarse steps keeps it, and so the still casters' map, as it is
    // while a piece moves within the heap.
    constexpr float kStep = 0.5f;
    const Vec2 lo = glm::floor(Vec2(casterLo) / kStep - 0.5f) * kStep;
    const Vec2 hi = glm::ceil(Vec2(casterHi) / kStep + 0.5f) * kStep;
    // View space looks down -z: nearest is the largest z.
    const float nearZ = std::floor((-casterHi.z - 1.0f) / kStep) * kStep;
    const float farZ = std::ceil((-allLo.z + 1.0f) / kStep) * kStep;
    lightViewProj_ = glm::ortho(lo.x, hi.x, lo.y, hi.y, nearZ, farZ) * view;
    texelSize_ = std::max(hi.x - lo.x, hi.y - lo.y) / kShadowSize;
    return true;
}

void ShadowPass::draw(const Map& map, bool stillOnes, bool clear, MeshPass& meshes,
                      RenderStats& stats) {
    std::fill(chosen_.begin(), chosen_.end(), false);
    for (size_t c = 0; c < casters_.size(); ++c) chosen_[casters_[c]] = inStill_[c] == stillOnes;
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    meshes.drawCasters(chosen_, stats);
}

void ShadowPass::refresh(MeshPass& meshes, RenderStats& stats) {
    stats.shadowMapDrawn = true;
    const int trianglesBefore = stats.triangles;
    glViewport(0, 0, kShadowSize, kShadowSize);
    // Only the faces turned away from the light, with a slope-scaled offset: lit faces lie well
    // in front of what the map holds (no acne), and the other half of the faces costs no fill.
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(program_);
    glUniformMatrix4fv(lightViewProjUniform_, 1, GL_FALSE, &lightViewProj_[0][0]);

    const size_t n = casters_.size();
    bool stillHolds = !stillKey_.empty() && sameLayout(key_, stillKey_);
    for (size_t i = 0; stillHolds && i < n; ++i)
        stillHolds = !inStill_[i] || casterStill(key_, stillKey_, i);
    if (!stillHolds) {
        // The casters that stood still since the last frame make the new still map; right after
        // the frustum or the casters changed, every one of them does.
        const bool comparable = sameLayout(key_, lastKey_);
        inStill_.assign(n, false);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            inStill_[i] = !comparable || casterStill(key_, lastKey_, i);
            any = any || inStill_[i];
        }
        stillKey_.clear();
        if (any) {
            draw(still_, true, true, meshes, stats);
            stillKey_ = key_;
        }
    }
    if (std::find(inStill_.begin(), inStill_.end(), false) == inStill_.end()) {
        sampled_ = still_.texture;
    } else {
        // The moving casters over a copy of the still ones' map, or alone when there is none.
        const bool anyStill = !stillKey_.empty();
        if (anyStill) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, still_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_.fbo);
            glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        draw(live_, false, !anyStill, meshes, stats);
        sampled_ = live_.texture;
    }
    liveKey_ = key_;
    stats.shadowTriangles = stats.triangles - trianglesBefore;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
}

bool ShadowPass::update(const RenderList& list, MeshPass& meshes, GLuint target,
                        RenderStats& stats) {
    if (!meshes.hasCasters() || !fit(list, meshes)) {
        lastKey_.clear();
        return false;
    }
    key_.assign(&lightViewProj_[0][0], &lightViewProj_[0][0] + kHeader);
    casters_.clear();
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        if (!meshes.castsShadow(m)) continue;
        key_.push_back(static_cast<float>(m.mesh));
        key_.push_back(static_cast<float>(m.variant));
        key_.insert(key_.end(), &m.model[0][0], &m.model[0][0] + 16);
        casters_.push_back(i);
    }
    chosen_.assign(list.meshes.size(), false);
    if (!std::equal(key_.begin(), key_.end(), liveKey_.begin(), liveKey_.end(), still)) {
        refresh(meshes, stats);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
    lastKey_.swap(key_);
    return true;
}

}  // namespace th::gfx

#include "platform/render/shadow_pass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_pass.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

namespace {

// The frustum is fitted tightly around the heap: 1024 texels across it are still finer than
// the screen's pixels over it, at a quarter of the fill a software rasteriser pays for 2048.
constexpr int kShadowSize = 1024;

// Resting bodies tremble by a few millionths from step to step: far below a texel of the map
// (about a hundredth of a unit), so such a frame keeps the map. Drift adds up against the
// drawn map and draws it again.
constexpr float kStill = 1e-4f;

bool sameWithin(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [tolerance](float x, float y) { return std::abs(x - y) <= tolerance; });
}

}  // namespace

bool ShadowPass::init(std::string& error) {
    program_ = link(kShadowVertex, kShadowFragment, error);
    if (!program_) return false;
    lightViewProjUniform_ = glGetUniformLocation(program_, "uLightViewProj");

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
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
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    drawnKey_.clear();
    if (!complete) error = "shadow framebuffer incomplete";
    return complete;
}

void ShadowPass::release() {
    if (program_) glDeleteProgram(program_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    program_ = texture_ = fbo_ = 0;
    drawnKey_.clear();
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
        if (castsShadow(m)) {
            casterLo = glm::min(casterLo, light.center - light.halfExtents);
            casterHi = glm::max(casterHi, light.center + light.halfExtents);
            any = true;
        }
    }
    if (!any) return false;
    // Snapping the extent to coarse steps keeps shadow texels still while pieces move a little.
    constexpr float kStep = 0.5f;
    const Vec2 lo = glm::floor(Vec2(casterLo) / kStep - 0.5f) * kStep;
    const Vec2 hi = glm::ceil(Vec2(casterHi) / kStep + 0.5f) * kStep;
    // View space looks down -z: nearest is the largest z.
    const float nearZ = -casterHi.z - 1.0f, farZ = -allLo.z + 1.0f;
    lightViewProj_ = glm::ortho(lo.x, hi.x, lo.y, hi.y, nearZ, farZ) * view;
    texelSize_ = std::max(hi.x - lo.x, hi.y - lo.y) / kShadowSize;
    return true;
}

bool ShadowPass::update(const RenderList& list, MeshPass& meshes, GLuint target,
                        RenderStats& stats) {
    if (!meshes.hasCasters() || !fit(list, meshes)) return false;
    key_.assign(&lightViewProj_[0][0], &lightViewProj_[0][0] + 16);
    for (const MeshInstance& m : list.meshes) {
        if (!castsShadow(m)) continue;
        key_.push_back(static_cast<float>(m.mesh));
        key_.push_back(static_cast<float>(m.digit));
        key_.insert(key_.end(), &m.model[0][0], &m.model[0][0] + 16);
    }
    if (sameWithin(key_, drawnKey_, kStill)) return true;
    drawnKey_ = key_;
    stats.shadowMapDrawn = true;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Only the faces turned away from the light, with a slope-scaled offset: lit faces lie well
    // in front of what the map holds (no acne), and the other half of the faces costs no fill.
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(program_);
    glUniformMatrix4fv(lightViewProjUniform_, 1, GL_FALSE, &lightViewProj_[0][0]);
    meshes.drawCasters(stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return true;
}

}  // namespace th::gfx

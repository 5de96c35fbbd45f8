/*
 * Draws particle quads with instancing, one draw call per batch, farthest batch first so that
 * nearer ones blend over it. init() must succeed before draw(), which uploads the whole particle
 * list once and then points the attributes at each batch in turn. Once it draws, it leaves
 * blending on, and depth writes and face culling off, so later passes must set what they need.
 */
#include "platform/render/particle_pass.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

// The quads are uploaded as raw memory and read as three four-float attributes, so an added field
// or padding has to be matched in draw().
static_assert(sizeof(ParticleQuad) == 12 * sizeof(float));

bool ParticlePass::init(std::string& error) {
    program_ = link(kParticleVertex, kParticleFragment, error);
    if (!program_) return false;
    viewProj_ = glGetUniformLocation(program_, "uViewProj");
    cameraPos_ = glGetUniformLocation(program_, "uCameraPos");
    cameraUp_ = glGetUniformLocation(program_, "uCameraUp");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A divisor of 1 advances the attributes once per quad, not per vertex. Their pointers are set
    // in draw(), as they depend on the batch.
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return true;
}

void ParticlePass::release() {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    program_ = vao_ = vbo_ = 0;
}

void ParticlePass::draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats) {
    if (list.particleBatches.empty() || list.particles.empty()) return;
    const Vec3 eye = list.camera.position;
    order_.clear();
    for (size_t i = 0; i < list.particleBatches.size(); ++i) {
        const ParticleBatch& b = list.particleBatches[i];
        // A batch reaching past the list is an error of the caller's: drawn as far as it goes.
        if (b.count == 0 || b.first >= list.particles.size()) continue;
        // Negated so that ascending order means farthest first: distances 2 and 9 become -2 and
        // -9, and -9 sorts ahead. The stable sort keeps list order for ties.
        order_.emplace_back(-glm::distance(b.center, eye), i);
    }
    if (order_.empty()) return;
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(cameraPos_, 1, &eye[0]);
    // The camera's up in the world: the second row of the view matrix.
    const Vec3 up(list.camera.view[0][1], list.camera.view[1][1], list.camera.view[2][1]);
    glUniform3fv(cameraUp_, 1, &up[0]);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.particles.size() * sizeof(ParticleQuad)),
                 list.particles.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Particles are still hidden by nearer depth already in the buffer, but write none themselves,
    // so they cannot cut holes in one another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    constexpr size_t kStride = sizeof(ParticleQuad);
    for (const auto& [key, i] : order_) {
        const ParticleBatch& b = list.particleBatches[i];
        // With 100 particles, a batch starting at 90 and asking for 20 draws 10. The subtraction
        // cannot wrap, because batches starting past the end were skipped above.
        const size_t count = std::min<size_t>(b.count, list.particles.size() - b.first);
        // Both modes take the source colour unscaled, so the non-additive one expects colour
        // already multiplied by alpha. Additive leaves the destination alpha unchanged.
        if (b.blend == ParticleBlend::Additive)
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // GL 3.3 has no base instance: the attributes point at the batch's first quad instead.
        const size_t base = b.first * kStride;
        // The byte offset includes the batch start: a first quad of 10 begins at byte 480, at 48
        // bytes per quad.
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride,
                              byteOffset(base + offsetof(ParticleQuad, position)));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride,
                              byteOffset(base + offsetof(ParticleQuad, color)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride,
                              byteOffset(base + offsetof(ParticleQuad, axis)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
        ++stats.drawCalls;
        stats.triangles += 2 * static_cast<int>(count);
    }
    // Puts back blending for colour that is not premultiplied.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace th::gfx

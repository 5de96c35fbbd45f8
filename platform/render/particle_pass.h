// The renderer's particle pass: every ParticleBatch of a RenderList as one instanced draw of
// camera-facing quads, far to near, blended by the batch's mode, depth-tested without writing
// depth. Needs a current OpenGL context for every call but the constructor.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/render/render_list.h"

namespace th::gfx {

struct RenderStats;

class ParticlePass {
  public:
    bool init(std::string& error);
    void release();
    // Leaves blending on with the renderer's usual straight-alpha function.
    void draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats);

  private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint viewProj_ = -1, cameraPos_ = -1, cameraUp_ = -1;
    std::vector<std::pair<float, size_t>> order_;  // per frame, kept to avoid reallocating
};

}  // namespace th::gfx

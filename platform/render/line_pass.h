// The renderer's debug-line pass: every DebugLine of a RenderList, one pixel wide, over the
// scene. Needs a current OpenGL context for every call but the constructor.
#pragma once

#include <string>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/render/render_list.h"

namespace th::gfx {

struct RenderStats;

class LinePass {
  public:
    bool init(std::string& error);
    void release();
    void draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats);

  private:
    struct LineVertex {
        Vec3 pos;
        Vec4 color;
    };
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint matrix_ = -1;
    std::vector<LineVertex> vertices_;  // per frame, kept to avoid reallocating
};

}  // namespace th::gfx

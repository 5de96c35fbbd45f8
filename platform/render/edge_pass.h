// Smooths the 3D scene's edges after it is drawn, for a target without multisampling (a software
// rasteriser, where 4x multisampling costs two to four times the frame): the scene is drawn into a
// texture of its own, then copied to the target through a filter that finds the edges by their
// contrast in brightness and blends across them along the edge. The UI is drawn after, straight
// into the target: its shapes smooth their own edges. Needs a current OpenGL context for every
// call.
#pragma once

#include <string>

#include "platform/render/gl_program.h"

namespace th::gfx {

class EdgePass {
  public:
    bool init(std::string& error);
    void release();
    // Binds the pass's own framebuffer of `width` x `height` (made again at a new size); false
    // when it cannot be made, and the caller draws straight into its target.
    bool begin(int width, int height);
    GLuint framebuffer() const { return fbo_; }
    // Draws the smoothed picture into `target` over its whole viewport and leaves it bound.
    void finish(GLuint target);

  private:
    void destroyTarget();

    GLuint program_ = 0, vao_ = 0;
    GLint scene_ = -1, texel_ = -1;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace th::gfx

// The renderer's shadow pass: a depth map of the shadow casters seen from the directional light,
// in an orthographic frustum fitted around them. The map is drawn again only when a caster or
// the light has moved by more than a tremble: a still heap costs nothing here. Needs a current OpenGL context for every
// call but the constructor.
#pragma once

#include <string>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/render/render_list.h"

namespace th::gfx {

class MeshPass;
struct RenderStats;

class ShadowPass {
  public:
    bool init(std::string& error);
    void release();

    // Fits the frustum to the list's casters (prepared in `meshes`) and draws the map if what it
    // holds is out of date, leaving `target` bound. False when nothing casts or there is no
    // light: then nothing is shadowed.
    bool update(const RenderList& list, MeshPass& meshes, GLuint target, RenderStats& stats);

    const Mat4& lightViewProj() const { return lightViewProj_; }
    float texelSize() const { return texelSize_; }  // world units of one texel of the map
    GLuint texture() const { return texture_; }

  private:
    bool fit(const RenderList& list, const MeshPass& meshes);

    GLuint program_ = 0, fbo_ = 0, texture_ = 0;
    GLint lightViewProjUniform_ = -1;
    Mat4 lightViewProj_{1.0f};
    float texelSize_ = 0.0f;
    // The light's frustum and every caster's shape and placement: of this frame, and of the
    // frame the map was drawn in (empty when it holds nothing).
    std::vector<float> key_, drawnKey_;
};

}  // namespace th::gfx

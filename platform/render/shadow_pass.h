// The renderer's shadow pass: a depth map of the shadow casters seen from the directional light,
// in an orthographic frustum fitted around them. Casters that stand still are drawn into a map of
// their own, kept while they stay so; a frame where some move copies that map and draws only
// the moving ones on top (a carried piece costs one piece, not the heap). A still heap costs
// nothing here. Needs a current OpenGL context for every call but the constructor.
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

    // Fits the frustum to the list's casters (prepared in `meshes`) and brings the map up to
    // date, leaving `target` bound. False when nothing casts or there is no light: then nothing
    // is shadowed.
    bool update(const RenderList& list, MeshPass& meshes, GLuint target, RenderStats& stats);

    const Mat4& lightViewProj() const { return lightViewProj_; }
    float texelSize() const { return texelSize_; }  // world units of one texel of the map
    GLuint texture() const { return sampled_; }     // the map this frame's shadows read

  private:
    struct Map {
        GLuint fbo = 0, texture = 0;
    };
    bool fit(const RenderList& list, const MeshPass& meshes);
    bool create(Map& map);
    // Draws the maps again from this frame's key.
    void refresh(MeshPass& meshes, RenderStats& stats);
    // Draws the still casters, or the moving ones, into the map.
    void draw(const Map& map, bool stillOnes, bool clear, MeshPass& meshes, RenderStats& stats);

    GLuint program_ = 0;
    GLint lightViewProjUniform_ = -1;
    Map still_, live_;  // the still casters; those and the moving ones
    GLuint sampled_ = 0;
    Mat4 lightViewProj_{1.0f};
    float texelSize_ = 0.0f;
    // Keys of the light's frustum and every caster's shape and placement: this frame's, the last
    // frame's, and those the maps were drawn from (empty when a map holds nothing).
    std::vector<float> key_, lastKey_, liveKey_, stillKey_;
    std::vector<bool> inStill_;    // by caster: whether the still map holds it
    std::vector<size_t> casters_;  // by caster: its index in the list
    std::vector<bool> chosen_;     // by list index, for MeshPass::drawCasters
};

}  // namespace th::gfx

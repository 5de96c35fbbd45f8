// The GLSL of every pass, written once in the subset that GLSL 3.30 core and GLSL ES 3.00 share
// (no #version line: link() puts the dialect's prefix in front).
#pragma once

#include <array>

namespace th::gfx {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;  // depth only, for the shadow map
extern const char* const kShadowFragment;
extern const char* const kUiVertex;  // UI quads, UI text and world text
extern const char* const kUiFragment;
extern const char* const kLineVertex;  // debug lines
extern const char* const kLineFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

enum class ShaderStage { Vertex, Fragment };
struct NamedShader {
    const char* name;
    ShaderStage stage;
    const char* source;
};
// Every source above, for checking them all at once.
extern const std::array<NamedShader, 10> kAllShaders;

}  // namespace th::gfx

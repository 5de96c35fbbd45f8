// The renderer's mesh pass: every MeshInstance of a RenderList as instanced draws by sub-mesh
// and pattern, lit by the directional light and its shadow map; opaque meshes near to far with
// the floors last, blended ones far to near. It also draws the shadow casters, coarse, for the
// shadow pass. Needs a current OpenGL context for every call but the constructor.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/render/meshes.h"
#include "platform/render/render_list.h"

namespace th::gfx {

struct RenderStats;

inline constexpr int kPatternCount = static_cast<int>(Pattern::Grid) + 1;

// Whether a mesh goes into the shadow map: floors only receive.
bool castsShadow(const MeshInstance& m);

class MeshPass {
  public:
    bool init(std::string& error);
    void release();

    // Sorts the list's meshes into batches and uploads their instance data.
    void prepare(const RenderList& list);
    bool hasCasters() const { return !casters_.empty(); }
    // The world box of a mesh, none for a digit out of range.
    std::optional<Box> worldBounds(const MeshInstance& m) const;

    // The casters' coarse meshes, with the program and framebuffer the caller has bound: those
    // whose index in the list is true in `which`.
    void drawCasters(const std::vector<bool>& which, RenderStats& stats);

    struct Light {
        Mat4 viewProj{1.0f};
        float normalOffset = 0.0f;  // world units the shadow lookup moves off the surface
        GLuint shadowMap = 0;       // bound even when unused: WebGL checks every sampler's texture
        bool shadowed = false;
    };
    // Opaque meshes, then blended ones with blending on and depth writes off (left so).
    void draw(const RenderList& list, const Mat4& viewProj, const Light& light, RenderStats& stats);

  private:
    struct SubMesh {
        size_t firstIndex = 0;
        GLsizei indexCount = 0;
        Box bounds;
    };
    // A run of instances of one sub-mesh and pattern drawn with one call.
    struct Batch {
        int subMesh = 0;
        int pattern = 0;
        bool mirrored = false;
        size_t first = 0;  // index into the frame's instance array
        GLsizei count = 0;
    };
    // Per-instance data, laid out as the program's instanced attributes.
    struct Instance {
        Mat4 model;
        Vec3 normal0, normal1, normal2;
        Vec4 albedo;  // linear colour and alpha: pow per vertex is dear on a software rasteriser
        Vec4 params;  // pattern, emissive, glyph (1 for digits and "10")
    };
    struct Program {
        GLuint id = 0;
        GLint viewProj = -1, lightViewProj = -1, normalOffset = -1, toLight = -1, lightColor = -1,
              ambient = -1, cameraPos = -1, shadowMap = -1, shadows = -1;
    };

    void upload();
    void bindInstanceAttributes(size_t firstInstance) const;
    void drawBatches(const std::vector<Batch>& batches, Detail detail, bool usePatterns,
                     RenderStats& stats, const std::vector<bool>* which = nullptr);
    using SortKey = std::array<float, 4>;
    template <typename Key, typename Accept>
    void addRun(const RenderList& list, std::vector<Batch>& batches, bool byPattern, Key&& key,
                Accept&& accept);

    std::array<Program, kPatternCount> programs_{};
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instanceVbo_ = 0;
    // Each sub-mesh at full detail, then again coarse for the shadow pass.
    std::vector<SubMesh> subMeshes_;

    // Per frame, kept to avoid reallocating.
    std::vector<Instance> instances_;
    std::vector<size_t> sources_;  // each instance's index in the list
    std::vector<Batch> opaque_, casters_, transparent_;
    std::vector<std::pair<SortKey, size_t>> order_;
    GLsizei unflushed_ = 0;  // triangles drawn since the last flush
};

}  // namespace th::gfx

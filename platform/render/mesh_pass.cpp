/*
 * Turns a list of mesh instances into instanced OpenGL draws. init() compiles the programs and
 * puts each sub-mesh, at two levels of detail, into shared vertex and index buffers. Once per
 * frame prepare() sorts the list into opaque, caster and transparent batches, whose instances lie
 * in one array that is uploaded whole. drawCasters() and draw() then walk those batches through
 * drawBatches(), so both need prepare() to have run first on the same list. Batches refer to
 * instances by position, and sources_ leads from there back to the list.
 */
#include "platform/render/mesh_pass.h"

#include <algorithm>
#include <cstddef>

#include <glm/gtx/component_wise.hpp>

#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

namespace {

// Also the distance between a sub-mesh's full slot and its coarse one: digit 7 is slot
// kMeshKindCount + 6 at full detail, and kSubMeshCount further on when coarse.
constexpr int kSubMeshCount = kMeshKindCount + 9;  // every kind, then digits 1..9

// A mesh wider than this in world units (a few pieces side by side) is a floor or a wall: most
// of its pixels lie behind smaller meshes.
constexpr float kBackdropHalfExtent = 2.0f;

// A software rasteriser starts drawing what it has been given at a flush, while the rest of the
// frame's triangles are still being transformed: flushing every so many triangles lets the two
// overlap (a heap of 70 pieces: 16 ms a frame against 12). A GPU barely notices.
constexpr GLsizei kFlushTriangles = 20000;

// The attribute offsets and the matrix uploads read these types as tightly packed floats; padding
// would shift everything after it.
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Mat4) == 16 * sizeof(float));

// The full-detail slot of a mesh in subMeshes_, or -1 for a digit outside 1..9. addRun() drops the
// meshes with -1, so no batch ever holds a negative index.
int subMeshOf(const MeshInstance& m) {
    if (m.mesh == MeshKind::Digit)
        return m.digit >= 1 && m.digit <= 9 ? kMeshKindCount + m.digit - 1 : -1;
    return static_cast<int>(m.mesh);
}

// A negative determinant means that the model matrix reflects the mesh, which reverses the winding
// of its triangles on screen. Such instances need the opposite glFrontFace, so they cannot share a
// draw with the others.
bool mirrored(const MeshInstance& m) {
    return glm::determinant(glm::mat3(m.model)) < 0;
}

// Clamped because the result indexes programs_.
int patternOf(const MeshInstance& m) {
    return std::clamp(static_cast<int>(m.pattern), 0, kPatternCount - 1);
}

}  // namespace

// Digits and "10" are drawn with a solid face and a darker rim (the mesh fragment shader).
bool isGlyph(const MeshInstance& m) {
    return m.mesh == MeshKind::Digit || m.mesh == MeshKind::Ten;
}

bool castsShadow(const MeshInstance& m) {
    return m.castsShadow && m.mesh != MeshKind::Plane;
}

// Compiles one program per pattern, with PATTERN defined as its number, so the choice is made at
// compile time and not per pixel. On failure the programs already linked keep their ids, and
// release() deletes them.
bool MeshPass::init(std::string& error) {
    for (int p = 0; p < kPatternCount; ++p) {
        Program& program = programs_[static_cast<size_t>(p)];
        program.id =
            link(kMeshVertex, kMeshFragment, error, "#define PATTERN " + std::to_string(p) + "\n");
        if (!program.id) return false;
        // A uniform that the compiler dropped from one variant gets location -1, which the
        // glUniform calls silently ignore, so draw() can set the same ones on every program.
        const auto at = [&](const char* name) { return glGetUniformLocation(program.id, name); };
        program.viewProj = at("uViewProj");
        program.lightViewProj = at("uLightViewProj");
        program.normalOffset = at("uNormalOffset");
        program.toLight = at("uToLight");
        program.lightColor = at("uLightColor");
        program.ambient = at("uAmbient");
        program.cameraPos = at("uCameraPos");
        program.shadowMap = at("uShadowMap");
        program.shadows = at("uShadows");
    }
    upload();
    return true;
}

// Each name is zeroed once deleted, so a second call, or one after a failed init(), does nothing
// harmful.
void MeshPass::release() {
    for (Program& p : programs_) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (GLuint* b : {&vbo_, &ibo_, &instanceVbo_}) {
        if (*b) glDeleteBuffers(1, b);
        *b = 0;
    }
    vao_ = 0;
    subMeshes_.clear();
}

void MeshPass::upload() {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    subMeshes_.assign(2 * kSubMeshCount, {});
    for (int slot = 0; slot < 2 * kSubMeshCount; ++slot) {
        const int i = slot % kSubMeshCount;
        const Detail detail = slot < kSubMeshCount ? Detail::Full : Detail::Coarse;
        const MeshData m = i < kMeshKindCount ? makeMesh(static_cast<MeshKind>(i), 0, detail)
                                              : makeDigit(i - kMeshKindCount + 1, detail);
        SubMesh& s = subMeshes_[static_cast<size_t>(slot)];
        s.firstIndex = indices.size();
        s.indexCount = static_cast<GLsizei>(m.indices.size());
        s.bounds = meshBounds(m);
        // GLES 3 has no base-vertex draws: each sub-mesh's indices point past those before it.
        const auto base = static_cast<uint32_t>(vertices.size());
        // If the sub-meshes before this one hold 24 vertices, its index 0 is stored as 24.
        for (const uint32_t index : m.indices) indices.push_back(base + index);
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    setFloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    setFloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    // The vertex array records the element buffer binding, so this must happen while vao_ is
    // bound; drawBatches() then gets the indices by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Attributes 2 to 5 are the model matrix's columns, 6 to 8 the normal matrix's, 9 the albedo
    // and 10 the params. A divisor of 1 advances them once per instance instead of once per
    // vertex.
    for (GLuint a = 2; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    bindInstanceAttributes(0);
    glBindVertexArray(0);
}

// Uses the full-detail bounds, and needs the sub-meshes that init() uploads.
std::optional<Box> MeshPass::worldBounds(const MeshInstance& m) const {
    const int sub = subMeshOf(m);
    if (sub < 0) return std::nullopt;
    return transformBox(subMeshes_[static_cast<size_t>(sub)].bounds, m.model);
}

// GL 3.3 and GLES 3 have no base instance, so each batch points the instanced attributes at its
// first instance instead.
void MeshPass::bindInstanceAttributes(size_t firstInstance) const {
    // vao_ must be bound, since the pointers are stored in it. For firstInstance 5, model column 2
    // (attribute 4) starts at 5 * kStride + 32 bytes past the model member's offset.
    constexpr size_t kStride = sizeof(Instance);
    const size_t base = firstInstance * kStride;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, kStride,
                              byteOffset(base + offsetof(Instance, model) + c * sizeof(Vec4)));
    }
    glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, normal0)));
    glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, normal1)));
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, normal2)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, albedo)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, params)));
}

// Appends the accepted meshes to the frame's instances in the order of `key`, cut into batches
// wherever the sub-mesh, the winding or (with `byPattern`) the pattern changes.
template <typename Key, typename Accept>
void MeshPass::addRun(const RenderList& list, std::vector<Batch>& batches, bool byPattern,
                      Key&& key, Accept&& accept) {
    order_.clear();
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        if (subMeshOf(m) >= 0 && accept(m)) order_.emplace_back(key(m), i);
    }
    // Keys compare element by element, the first being the most significant. The sort is stable,
    // so meshes with equal keys keep their order in the list.
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, i] : order_) {
        const MeshInstance& m = list.meshes[i];
        const int sub = subMeshOf(m);
        const int pattern = byPattern ? patternOf(m) : 0;
        const bool mirror = mirrored(m);
        if (batches.empty() || batches.back().subMesh != sub || batches.back().pattern != pattern ||
            batches.back().mirrored != mirror) {
            // The new batch starts where the next instance will land, with a count of 0 that is
            // raised below for each instance, this one included.
            batches.push_back({sub, pattern, mirror, instances_.size(), 0});
        }
        // The inverse transpose keeps normals perpendicular under uneven scale: a mesh stretched
        // by 2 along x has the x of its normals halved.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.model)));
        // Negative channels are cut to 0 first because pow is undefined for them. A channel of 0.5
        // becomes about 0.218; alpha is passed on as it is.
        const Vec4 albedo(glm::pow(glm::max(Vec3(m.color), Vec3(0.0f)), Vec3(2.2f)), m.color.a);
        instances_.push_back({m.model,
                              normal[0],
                              normal[1],
                              normal[2],
                              albedo,
                              {static_cast<float>(patternOf(m)), std::clamp(m.emissive, 0.0f, 1.0f),
                               isGlyph(m) ? 1.0f : 0.0f, 0.0f}});
        ++batches.back().count;
        sources_.push_back(i);
    }
}

void MeshPass::prepare(const RenderList& list) {
    instances_.clear();
    sources_.clear();
    unflushed_ = 0;
    opaque_.clear();
    casters_.clear();
    transparent_.clear();
    const Vec3 eye = list.camera.position;
    const auto distance = [&](const MeshInstance& m) {
        return glm::distance(Vec3(m.model[3]), eye);
    };
    // Gives each pair of sub-mesh and winding its own number, so equal ones sort next to each
    // other and share a batch: sub-mesh 3 yields 6, or 7 when mirrored.
    const auto shape = [](const MeshInstance& m) {
        return static_cast<float>(subMeshOf(m) * 2 + (mirrored(m) ? 1 : 0));
    };
    // Floors and other backdrops last, so that the pieces on them hide their pixels before they
    // shade; near to far within a batch for the same reason.
    const auto backdrop = [&](const MeshInstance& m) {
        if (m.mesh == MeshKind::Plane) return true;
        const std::optional<Box> bounds = worldBounds(m);
        // The limit applies to half the box, so a mesh counts as a backdrop once it spans more
        // than 4 units along some axis.
        return bounds && glm::compMax(bounds->halfExtents) > kBackdropHalfExtent;
    };
    addRun(
        list, opaque_, true,
        [&](const MeshInstance& m) {
            return SortKey{backdrop(m) ? 1.0f : 0.0f, static_cast<float>(patternOf(m)), shape(m),
                           distance(m)};
        },
        [](const MeshInstance& m) { return m.color.w >= 1.0f; });
    // A mesh that casts a shadow gets a second instance here besides its opaque or transparent
    // one. Pattern and distance are left out of the key, which leaves the fewest batches.
    addRun(
        list, casters_, false,
        [&](const MeshInstance& m) {
            return SortKey{shape(m), 0.0f, 0.0f, 0.0f};
        },
        [](const MeshInstance& m) { return castsShadow(m); });
    // Blending depends on order, so distance alone decides, even where that splits batches:
    // negated, a mesh at 10 sorts before one at 3.
    addRun(
        list, transparent_, true,
        [&](const MeshInstance& m) {
            return SortKey{-distance(m), 0.0f, 0.0f, 0.0f};
        },
        [](const MeshInstance& m) { return m.color.w < 1.0f; });

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // One upload serves all three batch lists, so it has to follow the last addRun().
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
}

// With usePatterns false the caller's program stays bound. `which`, when given, is indexed by
// position in the list and must cover every mesh there.
void MeshPass::drawBatches(const std::vector<Batch>& batches, Detail detail, bool usePatterns,
                           RenderStats& stats, const std::vector<bool>* which) {
    const int offset = detail == Detail::Full ? 0 : kSubMeshCount;
    glBindVertexArray(vao_);
    int bound = -1;
    for (const Batch& b : batches) {
        const SubMesh& s = subMeshes_[static_cast<size_t>(b.subMesh + offset)];
        if (s.indexCount == 0) continue;
        if (usePatterns && b.pattern != bound) {
            bound = b.pattern;
            glUseProgram(programs_[static_cast<size_t>(bound)].id);
        }
        glFrontFace(b.mirrored ? GL_CW : GL_CCW);
        // Without a choice the batch is one run; with one, each run of chosen instances.
        const size_t end = b.first + static_cast<size_t>(b.count);
        // If a batch holds instances 4 to 7 and all but 6 are chosen, this makes two draws: 4 and
        // 5 together, then 7.
        for (size_t first = b.first; first < end;) {
            const auto chosen = [&](size_t k) { return !which || (*which)[sources_[k]]; };
            if (!chosen(first)) {
                ++first;
                continue;
            }
            size_t last = first + 1;
            while (last < end && chosen(last)) ++last;
            const auto count = static_cast<GLsizei>(last - first);
            bindInstanceAttributes(first);
            glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT,
                                    byteOffset(s.firstIndex * sizeof(uint32_t)), count);
            ++stats.drawCalls;
            stats.triangles += s.indexCount / 3 * count;
            // The count carries on over batches and passes until a flush or the next prepare(): 36
            // indices drawn for 10 instances add 120.
            unflushed_ += s.indexCount / 3 * count;
            if (unflushed_ >= kFlushTriangles) {
                glFlush();
                unflushed_ = 0;
            }
            first = last;
        }
    }
    glFrontFace(GL_CCW);
}

void MeshPass::drawCasters(const std::vector<bool>& which, RenderStats& stats) {
    drawBatches(casters_, Detail::Coarse, false, stats, &which);
}

void MeshPass::draw(const RenderList& list, const Mat4& viewProj, const Light& light,
                    RenderStats& stats) {
    // A direction of nearly zero length cannot be normalised without dividing by about zero, so
    // the light then shines straight down.
    const Vec3 dir = glm::length(list.lightDirection) > 1e-6f ? glm::normalize(list.lightDirection)
                                                              : Vec3(0, -1, 0);
    const Vec3 toLight = -dir;
    // Uniform values belong to each program, so all are set up front and drawBatches() only has to
    // switch programs.
    for (const Program& p : programs_) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, &light.viewProj[0][0]);
        glUniform3fv(p.toLight, 1, &toLight[0]);
        glUniform3fv(p.lightColor, 1, &list.lightColor[0]);
        glUniform3fv(p.ambient, 1, &list.ambientColor[0]);
        glUniform3fv(p.cameraPos, 1, &list.camera.position[0]);
        glUniform1i(p.shadows, light.shadowed ? 1 : 0);
        // Texture unit 2, the one the shadow map is bound to below.
        glUniform1i(p.shadowMap, 2);
        glUniform1f(p.normalOffset, light.normalOffset);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, light.shadowMap);
    drawBatches(opaque_, Detail::Full, true, stats);

    glEnable(GL_BLEND);
    // Alpha uses GL_ONE for the source so that the target gathers coverage: 0.5 over 0.5 gives
    // 0.75, and an opaque target stays at 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!transparent_.empty()) {
        // Blended meshes are still tested against the depth of the opaque ones but write none, so
        // they cannot cut away one another where they overlap.
        glDepthMask(GL_FALSE);
        drawBatches(transparent_, Detail::Full, true, stats);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace th::gfx

#include "platform/render/renderer.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/font.h"
#include "platform/render/gl_program.h"
#include "platform/render/meshes.h"
#include "platform/render/particle_pass.h"
#include "platform/render/shaders.h"
#include "platform/render/sprites.h"

namespace th::gfx {

namespace {

constexpr int kShadowSize = 2048;
constexpr int kSubMeshCount = kMeshKindCount + 9;  // every kind, then digits 1..9

GLuint makeR8Texture(int width, int height, const uint8_t* texels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Per-instance data, laid out as the mesh program's instanced attributes.
struct Instance {
    Mat4 model;
    Vec3 normal0, normal1, normal2;
    Vec4 color;
    Vec4 params;  // pattern, emissive
};
static_assert(sizeof(Instance) == 33 * sizeof(float));

struct UiVertex {
    Vec3 pos;
    Vec2 local;  // 0..1 across the quad, for fills and analytic shapes
    Vec2 uv;     // in the font or sprite atlas
    Vec4 color;
    Vec4 outline;
    Vec4 params;   // mode, fill, fill direction, corner radius (pixels)
    Vec4 params2;  // quad size (pixels), outline width (atlas texels)
};

struct LineVertex {
    Vec3 pos;
    Vec4 color;
};

struct SubMesh {
    size_t firstIndex = 0;
    GLsizei indexCount = 0;
    Box bounds;
};

// A run of instances of one sub-mesh drawn with one call.
struct Batch {
    int subMesh = 0;
    bool mirrored = false;
    size_t first = 0;  // index into the frame's instance array
    GLsizei count = 0;
};

int subMeshOf(const MeshInstance& m) {
    if (m.mesh == MeshKind::Digit)
        return m.digit >= 1 && m.digit <= 9 ? kMeshKindCount + m.digit - 1 : -1;
    return static_cast<int>(m.mesh);
}

// World-space box of a local box under a transform.
Box transformBox(const Box& b, const Mat4& m) {
    const Vec3 c(m * Vec4(b.center, 1.0f));
    const glm::mat3 a(m);
    const Vec3 e = glm::abs(a[0]) * b.halfExtents.x + glm::abs(a[1]) * b.halfExtents.y +
                   glm::abs(a[2]) * b.halfExtents.z;
    return {c, e};
}

// The index of the last UI item that covers the whole viewport with opaque colour (a plain
// unrotated rectangle): nothing drawn before it can show.
std::optional<size_t> opaqueUiCover(const RenderList& list, int width, int height) {
    std::optional<size_t> first;
    for (size_t i = 0; i < list.ui.size(); ++i) {
        const auto* q = std::get_if<UiQuad>(&list.ui[i]);
        if (!q || !q->sprite.empty() || q->cornerRadius > 0.0f || q->rotation != 0.0f ||
            q->fill < 1.0f || q->color.a < 1.0f)
            continue;
        if (q->min.x <= 0.0f && q->min.y <= 0.0f && q->max.x >= float(width) &&
            q->max.y >= float(height))
            first = i;
    }
    return first;
}

}  // namespace

struct Renderer::Impl {
    std::string error;
    RenderStats stats;
    bool ready = false;

    GLuint meshProgram = 0, shadowProgram = 0, uiProgram = 0, lineProgram = 0;
    GLuint meshVao = 0, meshVbo = 0, meshIbo = 0, instanceVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, lineVao = 0, lineVbo = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint fontTexture = 0, spriteTexture = 0;
    // Each sub-mesh at full detail, then again coarse for the shadow pass.
    std::array<SubMesh, 2 * kSubMeshCount> subMeshes{};

    Font font;
    SpriteAtlas sprites;
    ParticlePass particles;

    // Per-frame scratch, kept to avoid reallocating.
    std::vector<Instance> instances;
    std::vector<Batch> opaque, casters, transparent;
    std::vector<UiVertex> uiVertices, worldTextVertices;
    std::vector<LineVertex> lines;
    std::vector<std::pair<float, size_t>> order;

    struct Uniforms {
        GLint viewProj, lightViewProj, normalOffset, toLight, lightColor, ambient, cameraPos,
            shadowMap, shadows;
    } mesh{};
    GLint shadowLightViewProj = -1, uiMatrix = -1, uiFont = -1, uiSprites = -1, uiSdfUnits = -1,
          lineMatrix = -1;

    bool init();
    void release();
    void uploadMeshes();
    void bindInstanceAttributes(size_t firstInstance) const;
    void drawBatches(const std::vector<Batch>& batches, Detail detail);
    // Shadow map, meshes, particles, world text and debug lines, after clearing `target`.
    void drawScene(const RenderList& list, int width, int height, GLint target);
    void buildInstances(const RenderList& list);
    bool fitShadow(const RenderList& list, Mat4& lightViewProj, float& texelSize) const;
    void addQuad(std::vector<UiVertex>& out, const std::array<Vec3, 4>& corners,
                 const std::array<Vec2, 4>& uvs, const UiVertex& style) const;
    void addUiQuad(const UiQuad& q);
    void addText(std::vector<UiVertex>& out, std::string_view text, float size, TextAlign align,
                 TextVAlign valign, float wrap, const Mat4& transform, Vec4 color,
                 Vec4 outlineColor, float outlineTexels) const;
    void drawUiVertices(const std::vector<UiVertex>& vertices, const Mat4& matrix);
};

bool Renderer::Impl::init() {
    meshProgram = link(kMeshVertex, kMeshFragment, error);
    shadowProgram = meshProgram ? link(kShadowVertex, kShadowFragment, error) : 0;
    uiProgram = shadowProgram ? link(kUiVertex, kUiFragment, error) : 0;
    lineProgram = uiProgram ? link(kLineVertex, kLineFragment, error) : 0;
    if (!lineProgram || !particles.init(error)) return false;

    const std::string fontPath = std::string(TENHEAP_FONT_DIR) + "/DejaVuSans-Bold.ttf";
    if (!font.load(fontPath)) {
        error = "cannot load the font " + fontPath;
        return false;
    }

    mesh.viewProj = glGetUniformLocation(meshProgram, "uViewProj");
    mesh.lightViewProj = glGetUniformLocation(meshProgram, "uLightViewProj");
    mesh.normalOffset = glGetUniformLocation(meshProgram, "uNormalOffset");
    mesh.toLight = glGetUniformLocation(meshProgram, "uToLight");
    mesh.lightColor = glGetUniformLocation(meshProgram, "uLightColor");
    mesh.ambient = glGetUniformLocation(meshProgram, "uAmbient");
    mesh.cameraPos = glGetUniformLocation(meshProgram, "uCameraPos");
    mesh.shadowMap = glGetUniformLocation(meshProgram, "uShadowMap");
    mesh.shadows = glGetUniformLocation(meshProgram, "uShadows");
    shadowLightViewProj = glGetUniformLocation(shadowProgram, "uLightViewProj");
    uiMatrix = glGetUniformLocation(uiProgram, "uMatrix");
    uiFont = glGetUniformLocation(uiProgram, "uFont");
    uiSprites = glGetUniformLocation(uiProgram, "uSprites");
    uiSdfUnits = glGetUniformLocation(uiProgram, "uSdfUnits");
    lineMatrix = glGetUniformLocation(lineProgram, "uMatrix");

    uploadMeshes();

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    constexpr size_t kUi = sizeof(UiVertex);
    setFloatAttribute(0, 3, kUi, offsetof(UiVertex, pos));
    setFloatAttribute(1, 2, kUi, offsetof(UiVertex, local));
    setFloatAttribute(2, 2, kUi, offsetof(UiVertex, uv));
    setFloatAttribute(3, 4, kUi, offsetof(UiVertex, color));
    setFloatAttribute(4, 4, kUi, offsetof(UiVertex, outline));
    setFloatAttribute(5, 4, kUi, offsetof(UiVertex, params));
    setFloatAttribute(6, 4, kUi, offsetof(UiVertex, params2));

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    setFloatAttribute(0, 3, sizeof(LineVertex), offsetof(LineVertex, pos));
    setFloatAttribute(1, 4, sizeof(LineVertex), offsetof(LineVertex, color));
    glBindVertexArray(0);

    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        error = "shadow framebuffer incomplete";
        return false;
    }

    fontTexture = makeR8Texture(font.atlasWidth(), font.atlasHeight(), font.atlas().data());
    sprites = bakeSpriteAtlas();
    spriteTexture = makeR8Texture(sprites.width, sprites.height, sprites.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(status) + " while setting up";
        return false;
    }
    return true;
}

void Renderer::Impl::uploadMeshes() {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    for (int slot = 0; slot < 2 * kSubMeshCount; ++slot) {
        const int i = slot % kSubMeshCount;
        const Detail detail = slot < kSubMeshCount ? Detail::Full : Detail::Coarse;
        const MeshData m = i < kMeshKindCount ? makeMesh(static_cast<MeshKind>(i), 0, detail)
                                              : makeDigit(i - kMeshKindCount + 1, detail);
        SubMesh& s = subMeshes[static_cast<size_t>(slot)];
        s.firstIndex = indices.size();
        s.indexCount = static_cast<GLsizei>(m.indices.size());
        s.bounds = meshBounds(m);
        // GLES 3 has no base-vertex draws: each sub-mesh's indices point past those before it.
        const auto base = static_cast<uint32_t>(vertices.size());
        for (const uint32_t i : m.indices) indices.push_back(base + i);
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
    }
    glGenVertexArrays(1, &meshVao);
    glGenBuffers(1, &meshVbo);
    glGenBuffers(1, &meshIbo);
    glGenBuffers(1, &instanceVbo);
    glBindVertexArray(meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    setFloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    setFloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 2; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    bindInstanceAttributes(0);
    glBindVertexArray(0);
}

// GL 3.3 has no base instance, so each batch points the instanced attributes at its first
// instance instead.
void Renderer::Impl::bindInstanceAttributes(size_t firstInstance) const {
    constexpr size_t kStride = sizeof(Instance);
    const size_t base = firstInstance * kStride;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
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
                          byteOffset(base + offsetof(Instance, color)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, kStride,
                          byteOffset(base + offsetof(Instance, params)));
}

void Renderer::Impl::drawBatches(const std::vector<Batch>& batches, Detail detail) {
    const int offset = detail == Detail::Full ? 0 : kSubMeshCount;
    for (const Batch& b : batches) {
        const SubMesh& s = subMeshes[static_cast<size_t>(b.subMesh + offset)];
        if (s.indexCount == 0) continue;
        bindInstanceAttributes(b.first);
        glFrontFace(b.mirrored ? GL_CW : GL_CCW);
        glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT,
                                byteOffset(s.firstIndex * sizeof(uint32_t)), b.count);
        ++stats.drawCalls;
        stats.triangles += s.indexCount / 3 * b.count;
    }
    glFrontFace(GL_CCW);
}

// Fills `instances` with three runs: opaque meshes grouped by sub-mesh, shadow casters grouped
// likewise, and blended meshes far to near; each run is cut into batches.
void Renderer::Impl::buildInstances(const RenderList& list) {
    instances.clear();
    opaque.clear();
    casters.clear();
    transparent.clear();
    auto instanceOf = [](const MeshInstance& m) {
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.model)));
        return Instance{
            m.model,   normal[0],
            normal[1], normal[2],
            m.color,   {static_cast<float>(m.pattern), std::clamp(m.emissive, 0.0f, 1.0f), 0, 0}};
    };
    auto mirrored = [](const MeshInstance& m) { return glm::determinant(glm::mat3(m.model)) < 0; };
    auto addRun = [&](std::vector<Batch>& batches, bool sortBySubMesh, auto&& accept) {
        order.clear();
        for (size_t i = 0; i < list.meshes.size(); ++i) {
            const MeshInstance& m = list.meshes[i];
            const int sub = subMeshOf(m);
            if (sub < 0 || !accept(m)) continue;
            // Floors go last, so that the pieces on them hide their pixels before they shade.
            const int rank = m.mesh == MeshKind::Plane ? kSubMeshCount : sub;
            float key = static_cast<float>(rank * 2 + (mirrored(m) ? 1 : 0));
            if (!sortBySubMesh) {
                key = -glm::distance(Vec3(m.model[3]), list.camera.position);
            }
            order.emplace_back(key, i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, i] : order) {
            const MeshInstance& m = list.meshes[i];
            const int sub = subMeshOf(m);
            const bool mirror = mirrored(m);
            if (batches.empty() || batches.back().subMesh != sub ||
                batches.back().mirrored != mirror) {
                batches.push_back({sub, mirror, instances.size(), 0});
            }
            instances.push_back(instanceOf(m));
            ++batches.back().count;
        }
    };
    addRun(opaque, true, [](const MeshInstance& m) { return m.color.w >= 1.0f; });
    // A floor never needs to cast, and keeping it out keeps the shadow map tight on the pieces.
    addRun(casters, true,
           [](const MeshInstance& m) { return m.castsShadow && m.mesh != MeshKind::Plane; });
    addRun(transparent, false, [](const MeshInstance& m) { return m.color.w < 1.0f; });
}

// An orthographic light frustum around the casters, deep enough to reach every receiver.
bool Renderer::Impl::fitShadow(const RenderList& list, Mat4& lightViewProj,
                               float& texelSize) const {
    Vec3 dir = list.lightDirection;
    if (glm::length(dir) < 1e-6f) return false;
    dir = glm::normalize(dir);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 view = glm::lookAt(Vec3(0.0f), dir, up);
    Vec3 casterLo(1e30f), casterHi(-1e30f), allLo(1e30f);
    bool any = false;
    for (const MeshInstance& m : list.meshes) {
        const int sub = subMeshOf(m);
        if (sub < 0) continue;
        const Box world = transformBox(subMeshes[static_cast<size_t>(sub)].bounds, m.model);
        const Box light = transformBox(world, view);
        allLo = glm::min(allLo, light.center - light.halfExtents);
        if (m.castsShadow && m.mesh != MeshKind::Plane) {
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
    lightViewProj = glm::ortho(lo.x, hi.x, lo.y, hi.y, nearZ, farZ) * view;
    texelSize = std::max(hi.x - lo.x, hi.y - lo.y) / kShadowSize;
    return true;
}

void Renderer::Impl::addQuad(std::vector<UiVertex>& out, const std::array<Vec3, 4>& corners,
                             const std::array<Vec2, 4>& uvs, const UiVertex& style) const {
    static constexpr std::array<Vec2, 4> kLocal = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    static constexpr std::array<int, 6> kOrder = {0, 1, 2, 0, 2, 3};
    for (int k : kOrder) {
        UiVertex v = style;
        v.pos = corners[static_cast<size_t>(k)];
        v.local = kLocal[static_cast<size_t>(k)];
        v.uv = uvs[static_cast<size_t>(k)];
        out.push_back(v);
    }
}

void Renderer::Impl::addUiQuad(const UiQuad& q) {
    const Vec2 size = q.max - q.min;
    if (size.x <= 0.0f || size.y <= 0.0f || q.fill <= 0.0f) return;
    UiVertex style{};
    style.color = q.color;
    style.params = {0.0f, std::min(q.fill, 1.0f), static_cast<float>(q.fillDirection),
                    q.cornerRadius};
    style.params2 = {size.x, size.y, 0.0f, 0.0f};
    std::array<Vec2, 4> uvs{};
    if (q.sprite == "rounded") {
        if (q.cornerRadius <= 0.0f) style.params.w = 0.25f * std::min(size.x, size.y);
    } else if (q.sprite == "circle") {
        style.params.x = 1.0f;
    } else if (!q.sprite.empty()) {
        const int index = spriteIndex(q.sprite);
        if (index >= 0) {
            const Vec4 uv = spriteUv(sprites, index);
            style.params.x = 2.0f;
            uvs = {{{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}}};
        }
    }
    const Vec2 c = (q.min + q.max) * 0.5f, h = size * 0.5f;
    const float cs = std::cos(q.rotation * kDegToRad), sn = std::sin(q.rotation * kDegToRad);
    std::array<Vec3, 4> corners{};
    const std::array<Vec2, 4> offsets = {{{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}}};
    for (size_t k = 0; k < 4; ++k) {
        const Vec2 o = offsets[k];
        corners[k] = Vec3(c + Vec2(cs * o.x - sn * o.y, sn * o.x + cs * o.y), 0.0f);
    }
    addQuad(uiVertices, corners, uvs, style);
}

void Renderer::Impl::addText(std::vector<UiVertex>& out, std::string_view text, float size,
                             TextAlign align, TextVAlign valign, float wrap, const Mat4& transform,
                             Vec4 color, Vec4 outlineColor, float outlineTexels) const {
    UiVertex style{};
    style.color = color;
    style.outline = outlineColor;
    style.params = {3.0f, 1.0f, 0.0f, 0.0f};
    style.params2 = {0.0f, 0.0f, std::max(outlineTexels, 0.0f), 0.0f};
    for (const GlyphQuad& g : font.layout(text, size, align, valign, wrap)) {
        auto at = [&](float x, float y) { return Vec3(transform * Vec4(x, y, 0.0f, 1.0f)); };
        const std::array<Vec3, 4> corners = {at(g.min.x, g.min.y), at(g.max.x, g.min.y),
                                             at(g.max.x, g.max.y), at(g.min.x, g.max.y)};
        const std::array<Vec2, 4> uvs = {{{g.uvTopLeft.x, g.uvBottomRight.y},
                                          {g.uvBottomRight.x, g.uvBottomRight.y},
                                          {g.uvBottomRight.x, g.uvTopLeft.y},
                                          {g.uvTopLeft.x, g.uvTopLeft.y}}};
        addQuad(out, corners, uvs, style);
    }
}

void Renderer::Impl::drawUiVertices(const std::vector<UiVertex>& vertices, const Mat4& matrix) {
    if (vertices.empty()) return;
    glUseProgram(uiProgram);
    glUniformMatrix4fv(uiMatrix, 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(uiFont, 0);
    glUniform1i(uiSprites, 1);
    glUniform1f(uiSdfUnits, kSdfUnitsPerTexel);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, spriteTexture);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(vertices.size() / 3);
}

void Renderer::Impl::release() {
    const std::array<GLuint*, 4> programs = {&meshProgram, &shadowProgram, &uiProgram,
                                             &lineProgram};
    for (GLuint* p : programs) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    const std::array<GLuint*, 3> vaos = {&meshVao, &uiVao, &lineVao};
    for (GLuint* v : vaos) {
        if (*v) glDeleteVertexArrays(1, v);
        *v = 0;
    }
    const std::array<GLuint*, 5> buffers = {&meshVbo, &meshIbo, &instanceVbo, &uiVbo, &lineVbo};
    for (GLuint* b : buffers) {
        if (*b) glDeleteBuffers(1, b);
        *b = 0;
    }
    const std::array<GLuint*, 3> textures = {&shadowTexture, &fontTexture, &spriteTexture};
    for (GLuint* t : textures) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    shadowFbo = 0;
    particles.release();
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    shutdown();
}

bool Renderer::init(int width, int height) {
    shutdown();
    impl_->error.clear();
    if (!impl_->init()) {
        impl_->release();
        return false;
    }
    glViewport(0, 0, width, height);
    impl_->ready = true;
    return true;
}

void Renderer::shutdown() {
    if (!impl_->ready) return;
    impl_->release();
    impl_->ready = false;
}

bool Renderer::ready() const {
    return impl_->ready;
}

const std::string& Renderer::error() const {
    return impl_->error;
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

Vec2 Renderer::measureText(std::string_view text, float size, float wrapWidth) const {
    return impl_->font.measure(text, size, wrapWidth);
}

void Renderer::Impl::drawScene(const RenderList& list, int width, int height, GLint target) {
    Mat4 lightViewProj(1.0f);
    float shadowTexelSize = 0.0f;
    const bool shadows = !casters.empty() && fitShadow(list, lightViewProj, shadowTexelSize);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces and a slope-scaled offset: thin pieces still cast, without self-shadow acne.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(shadowLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
        drawBatches(casters, Detail::Coarse);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    }

    glViewport(0, 0, width, height);
    glClearColor(list.clearColor.x, list.clearColor.y, list.clearColor.z, list.clearColor.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProj = list.camera.projection * list.camera.view;
    glUseProgram(meshProgram);
    glUniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(mesh.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    const Vec3 dir = glm::length(list.lightDirection) > 1e-6f ? glm::normalize(list.lightDirection)
                                                              : Vec3(0, -1, 0);
    const Vec3 toLight = -dir;
    glUniform3fv(mesh.toLight, 1, &toLight[0]);
    glUniform3fv(mesh.lightColor, 1, &list.lightColor[0]);
    glUniform3fv(mesh.ambient, 1, &list.ambientColor[0]);
    glUniform3fv(mesh.cameraPos, 1, &list.camera.position[0]);
    glUniform1i(mesh.shadows, shadows ? 1 : 0);
    glUniform1i(mesh.shadowMap, 2);
    glUniform1f(mesh.normalOffset, shadowTexelSize * 1.5f);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    drawBatches(opaque, Detail::Full);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!transparent.empty()) {
        glDepthMask(GL_FALSE);
        drawBatches(transparent, Detail::Full);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    particles.draw(list, viewProj, stats);

    // World text: depth-tested against the meshes, not writing depth, far to near.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    order.clear();
    for (size_t i = 0; i < list.worldTexts.size(); ++i) {
        order.emplace_back(-glm::distance(Vec3(list.worldTexts[i].model[3]), list.camera.position),
                           i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    worldTextVertices.clear();
    for (const auto& [key, i] : order) {
        const WorldText& t = list.worldTexts[i];
        addText(worldTextVertices, t.text, t.height, t.align, t.valign, 0.0f, t.model, t.color,
                t.outlineColor, t.outline * font.texelsPerEm());
    }
    drawUiVertices(worldTextVertices, viewProj);

    glDisable(GL_DEPTH_TEST);
    if (!list.debugLines.empty()) {
        lines.clear();
        for (const DebugLine& l : list.debugLines) {
            lines.push_back({l.from, l.color});
            lines.push_back({l.to, l.color});
        }
        glUseProgram(lineProgram);
        glUniformMatrix4fv(lineMatrix, 1, GL_FALSE, &viewProj[0][0]);
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(LineVertex)),
                     lines.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
        ++stats.drawCalls;
    }
}

void Renderer::draw(const RenderList& list, int width, int height) {
    Impl& r = *impl_;
    r.stats = {};
    if (!r.ready || width <= 0 || height <= 0) return;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    r.buildInstances(list);
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.instances.size() * sizeof(Instance)),
                 r.instances.data(), GL_STREAM_DRAW);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBindVertexArray(r.meshVao);

    // Under an opaque full-screen panel (the main menu) the 3D scene cannot show: a software
    // rasteriser would spend most of the frame on it.
    const std::optional<size_t> cover = opaqueUiCover(list, width, height);
    const size_t firstUi = cover.value_or(0);
    if (!cover) {
        r.drawScene(list, width, height, target);
    } else {
        // The panel paints every pixel opaquely: clearing the colour first would be one more
        // full-window pass.
        glViewport(0, 0, width, height);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    r.uiVertices.clear();
    for (size_t i = firstUi; i < list.ui.size(); ++i) {
        const UiItem& item = list.ui[i];
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            r.addUiQuad(*q);
        } else if (const auto* t = std::get_if<UiText>(&item)) {
            const Mat4 at = glm::translate(Mat4(1.0f), Vec3(t->position, 0.0f));
            const float perPixel = t->size > 0.0f ? r.font.texelsPerEm() / t->size : 0.0f;
            r.addText(r.uiVertices, t->text, t->size, t->align, t->valign, t->wrapWidth, at,
                      t->color, t->outlineColor, t->outline * perPixel);
        }
    }
    const Mat4 pixels =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    r.drawUiVertices(r.uiVertices, pixels);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace th::gfx

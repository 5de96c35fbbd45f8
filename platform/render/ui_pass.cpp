/*
 * Turns UI quads, UI text and world text into one list of triangles and draws it with as few
 * program changes as the item order allows. Both draw calls empty the shared vertex and run lists,
 * fill them through addQuad and end in drawVertices, which uploads and draws. A mode number ties
 * the steps together: it is the shader's UI_MODE, the index into programs_, the run's key and the
 * value in params.x. init must succeed before a draw.
 */
#include "platform/render/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

namespace {

GLuint makeR8Texture(int width, int height, const uint8_t* texels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed bytes. With the default alignment of 4, an atlas whose width is not
    // a multiple of 4 would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

// On a failed link it returns at once, before creating buffers or textures; release() deletes the
// programs linked until then.
bool UiPass::init(std::string& error, Font font, SpriteAtlas sprites) {
    font_ = std::move(font);
    sprites_ = std::move(sprites);
    for (int mode = 0; mode < kModeCount; ++mode) {
        Program& p = programs_[static_cast<size_t>(mode)];
        // One shader source is built once per mode, with the mode as a compile-time constant, so
        // that a program does not branch on it for every pixel.
        p.id =
            link(kUiVertex, kUiFragment, error, "#define UI_MODE " + std::to_string(mode) + "\n");
        if (!p.id) return false;
        p.matrix = glGetUniformLocation(p.id, "uMatrix");
        p.atlas = glGetUniformLocation(p.id, "uAtlas");
        p.sdfUnits = glGetUniformLocation(p.id, "uSdfUnits");
    }

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    constexpr size_t kStride = sizeof(Vertex);
    // Locations and float counts repeat the members of Vertex in order. A change to that struct
    // has to be made here and in the vertex shader too. The buffer must be bound by now, because
    // an attribute records the buffer bound when it is set.
    setFloatAttribute(0, 3, kStride, offsetof(Vertex, pos));
    setFloatAttribute(1, 2, kStride, offsetof(Vertex, local));
    setFloatAttribute(2, 2, kStride, offsetof(Vertex, uv));
    setFloatAttribute(3, 4, kStride, offsetof(Vertex, color));
    setFloatAttribute(4, 4, kStride, offsetof(Vertex, outline));
    setFloatAttribute(5, 4, kStride, offsetof(Vertex, params));
    setFloatAttribute(6, 4, kStride, offsetof(Vertex, params2));
    setFloatAttribute(7, 4, kStride, offsetof(Vertex, params3));
    glBindVertexArray(0);

    // Reads the members, as the parameters were moved from above. Both stay in memory after the
    // upload: the font for layout and measuring, the atlas for spriteUv.
    fontTexture_ = makeR8Texture(font_.atlasWidth(), font_.atlasHeight(), font_.atlas().data());
    spriteTexture_ = makeR8Texture(sprites_.width, sprites_.height, sprites_.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Handles are reset to zero as they are deleted, so a second call, or one after a failed init,
// finds nothing to delete twice.
void UiPass::release() {
    for (Program& p : programs_) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    for (GLuint* t : {&fontTexture_, &spriteTexture_}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
    vao_ = vbo_ = 0;
}

Vec2 UiPass::measureText(std::string_view text, float size, float wrapWidth) const {
    return font_.measure(text, size, wrapWidth);
}

void UiPass::drawWorldText(const RenderList& list, const Mat4& viewProj, RenderStats& stats) {
    if (list.worldTexts.empty()) return;
    // Depth writing and culling stay off on return; what is drawn next has to set what it needs.
    // With an empty list neither is touched.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    order_.clear();
    for (size_t i = 0; i < list.worldTexts.size(); ++i) {
        // The key is the negated distance from the camera to the text's origin (the matrix's
        // fourth column), so an ascending sort puts the farthest first: distances 4 and 10 sort as
        // -10, -4. Blending needs that order.
        order_.emplace_back(-glm::distance(Vec3(list.worldTexts[i].model[3]), list.camera.position),
                            i);
    }
    // Stable, so texts at equal distance keep their list order and do not flicker between frames.
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    vertices_.clear();
    runs_.clear();
    for (const auto& [key, i] : order_) {
        // Here the outline is a fraction of the text height, so texels per em alone converts it;
        // UI text has its outline in pixels and divides by the size as well.
        const WorldText& t = list.worldTexts[i];
        addText(t.text, t.height, t.align, t.valign, 0.0f, t.model, t.color, t.outlineColor,
                t.outline * font_.texelsPerEm());
    }
    drawVertices(viewProj, stats);
}

void UiPass::drawUi(const RenderList& list, size_t first, int width, int height,
                    RenderStats& stats) {
    vertices_.clear();
    runs_.clear();
    for (size_t i = first; i < list.ui.size(); ++i) {
        const UiItem& item = list.ui[i];
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            addUiQuad(*q);
        } else if (const auto* t = std::get_if<UiText>(&item)) {
            const Mat4 at = glm::translate(Mat4(1.0f), Vec3(t->position, 0.0f));
            // Atlas texels per screen pixel. With 48 texels per em and a size of 24, a 2 pixel
            // outline becomes 4 texels. A size of zero would divide by zero, so it gives no
            // outline.
            const float perPixel = t->size > 0.0f ? font_.texelsPerEm() / t->size : 0.0f;
            addText(t->text, t->size, t->align, t->valign, t->wrapWidth, at, t->color,
                    t->outlineColor, t->outline * perPixel);
        }
    }
    // One unit is one pixel, with the origin at the bottom left and y up.
    const Mat4 pixels =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    drawVertices(pixels, stats);
}

// Corners and uvs must both go round from the bottom left: bottom right, top right, top left, as
// kLocal does.
void UiPass::addQuad(const std::array<Vec3, 4>& corners, const std::array<Vec2, 4>& uvs,
                     const Vertex& style) {
    static constexpr std::array<Vec2, 4> kLocal = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    static constexpr std::array<int, 6> kOrder = {0, 1, 2, 0, 2, 3};
    const int mode = static_cast<int>(style.params.x + 0.5f);
    // Only a change of mode opens a new run, so items are never reordered and later ones still
    // cover earlier ones. Two rectangles, one glyph and a rectangle give runs of 12, 6 and 6
    // vertices.
    if (runs_.empty() || runs_.back().mode != mode) runs_.push_back({mode, vertices_.size(), 0});
    runs_.back().count += kOrder.size();
    for (int k : kOrder) {
        Vertex v = style;
        v.pos = corners[static_cast<size_t>(k)];
        v.local = kLocal[static_cast<size_t>(k)];
        v.uv = uvs[static_cast<size_t>(k)];
        vertices_.push_back(v);
    }
}

void UiPass::addUiQuad(const UiQuad& q) {
    const Vec2 size = q.max - q.min;
    // A quad with no area or no fill adds no vertices, and so does not split a run either.
    if (size.x <= 0.0f || size.y <= 0.0f || q.fill <= 0.0f) return;
    Vertex style{};
    style.color = q.color;
    style.params = {0.0f, std::min(q.fill, 1.0f), static_cast<float>(q.fillDirection),
                    q.cornerRadius};
    style.params2 = {size.x, size.y, 0.0f, 0.0f};
    style.outline = q.borderColor;
    // Without a border the edge takes none of its colour.
    if (q.border <= 0.0f) style.outline.a = 0.0f;
    style.params3 = {std::max(q.border, 0.0f), q.shade, std::max(q.softness, 0.0f), 0.0f};
    // Chosen before the sprite name is looked at, so a circle or a known sprite below replaces
    // this mode.
    if (q.shade != 0.0f || q.border > 0.0f || q.softness > 0.0f) style.params.x = 4.0f;
    std::array<Vec2, 4> uvs{};
    // Takes the place of the plain corner radius put into params above.
    style.params.w = cornerRadiusOf(q);
    if (q.sprite == "circle") {
        style.params.x = 1.0f;
    } else if (!q.sprite.empty() && q.sprite != "rounded") {
        const int index = spriteIndex(q.sprite);
        // An unknown sprite name leaves the mode as it is, so the quad is drawn as a rectangle.
        if (index >= 0) {
            const Vec4 uv = spriteUv(sprites_, index);
            style.params.x = 2.0f;
            // uv.y is the top of the cell and uv.w the bottom, while the corners start at the
            // bottom, so the bottom pair takes uv.w.
            uvs = {{{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}}};
        }
    }
    const Vec2 c = (q.min + q.max) * 0.5f, h = size * 0.5f;
    // Turns the corners about the quad's centre, counter-clockwise. At 90 degrees the offset (h.x,
    // -h.y) becomes (h.y, h.x).
    const float cs = std::cos(q.rotation * kDegToRad), sn = std::sin(q.rotation * kDegToRad);
    std::array<Vec3, 4> corners{};
    const std::array<Vec2, 4> offsets = {{{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}}};
    for (size_t k = 0; k < 4; ++k) {
        const Vec2 o = offsets[k];
        corners[k] = Vec3(c + Vec2(cs * o.x - sn * o.y, sn * o.x + cs * o.y), 0.0f);
    }
    addQuad(corners, uvs, style);
}

// Adds one quad per glyph, laid out in the text's own plane and then moved by `transform`. The
// result's w is dropped, so the transform must not be a projection.
void UiPass::addText(std::string_view text, float size, TextAlign align, TextVAlign valign,
                     float wrap, const Mat4& transform, Vec4 color, Vec4 outlineColor,
                     float outlineTexels) {
    Vertex style{};
    style.color = color;
    style.outline = outlineColor;
    style.params = {3.0f, 1.0f, 0.0f, 0.0f};
    style.params2 = {0.0f, 0.0f, std::max(outlineTexels, 0.0f), 0.0f};
    for (const GlyphQuad& g : font_.layout(text, size, align, valign, wrap)) {
        auto at = [&](float x, float y) { return Vec3(transform * Vec4(x, y, 0.0f, 1.0f)); };
        const std::array<Vec3, 4> corners = {at(g.min.x, g.min.y), at(g.max.x, g.min.y),
                                             at(g.max.x, g.max.y), at(g.min.x, g.max.y)};
        const std::array<Vec2, 4> uvs = {{{g.uvTopLeft.x, g.uvBottomRight.y},
                                          {g.uvBottomRight.x, g.uvBottomRight.y},
                                          {g.uvBottomRight.x, g.uvTopLeft.y},
                                          {g.uvTopLeft.x, g.uvTopLeft.y}}};
        addQuad(corners, uvs, style);
    }
}

// Uploads the list once, then draws each run from its own range of it. Does nothing when no quad
// was added.
void UiPass::drawVertices(const Mat4& matrix, RenderStats& stats) {
    if (vertices_.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Giving the buffer new storage each time lets the driver keep the old data for draws still
    // under way, instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const Run& run : runs_) {
        const Program& p = programs_[static_cast<size_t>(run.mode)];
        glUseProgram(p.id);
        // Uniforms belong to a program, so each run sets them after switching. The matrix is
        // already column by column, as GL expects.
        glUniformMatrix4fv(p.matrix, 1, GL_FALSE, &matrix[0][0]);
        glUniform1i(p.atlas, 0);
        glUniform1f(p.sdfUnits, kSdfUnitsPerTexel);
        // Sprites are the one mode that reads the sprite atlas; the others get the font texture,
        // whether they sample it or not.
        glBindTexture(GL_TEXTURE_2D, run.mode == 2 ? spriteTexture_ : fontTexture_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++stats.drawCalls;
    }
    stats.triangles += static_cast<int>(vertices_.size() / 3);
}

}  // namespace th::gfx

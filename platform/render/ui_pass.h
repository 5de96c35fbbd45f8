// The renderer's text and UI pass: UI quads, UI text and world text, in list order. Consecutive
// items of one kind (rectangles, ellipses, sprites, text) are one draw call with a program made
// for that kind. Needs a current OpenGL context for every call but the constructor and
// measureText.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl_program.h"
#include "platform/render/render_list.h"
#include "platform/render/sprites.h"

namespace th::gfx {

struct RenderStats;

class UiPass {
  public:
    // Uploads the glyph and sprite atlases.
    bool init(std::string& error, Font font, SpriteAtlas sprites);
    void release();

    // World text far to near, depth-tested against the meshes without writing depth.
    void drawWorldText(const RenderList& list, const Mat4& viewProj, RenderStats& stats);
    // The UI items from `first` on, in list order, over a viewport of width x height pixels.
    void drawUi(const RenderList& list, size_t first, int width, int height, RenderStats& stats);

    Vec2 measureText(std::string_view text, float size, float wrapWidth) const;

  private:
    struct Vertex {
        Vec3 pos;
        Vec2 local;  // 0..1 across the quad, for fills and analytic shapes
        Vec2 uv;     // in the font or sprite atlas
        Vec4 color;
        Vec4 outline;
        Vec4 params;   // mode, fill, fill direction, corner radius (pixels)
        Vec4 params2;  // quad size (pixels), outline width (atlas texels)
        Vec4 params3;  // rectangles: border (pixels), shade, softness (pixels)
    };

    void addQuad(const std::array<Vec3, 4>& corners, const std::array<Vec2, 4>& uvs,
                 const Vertex& style);
    void addUiQuad(const UiQuad& q);
    void addText(std::string_view text, float size, TextAlign align, TextVAlign valign, float wrap,
                 const Mat4& transform, Vec4 color, Vec4 outlineColor, float outlineTexels);
    void drawVertices(const Mat4& matrix, RenderStats& stats);

    // Rounded rectangle, ellipse, sprite, text, and a rounded rectangle with a look (shade,
    // border, soft edge) that plain rectangles do not pay for.
    static constexpr int kModeCount = 5;
    struct Program {
        GLuint id = 0;
        GLint matrix = -1, atlas = -1, sdfUnits = -1;
    };
    // Vertices of one mode, drawn with one call.
    struct Run {
        int mode = 0;
        size_t first = 0, count = 0;
    };

    Font font_;
    SpriteAtlas sprites_;
    std::array<Program, kModeCount> programs_{};
    GLuint vao_ = 0, vbo_ = 0, fontTexture_ = 0, spriteTexture_ = 0;
    // Per frame, kept to avoid reallocating.
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<std::pair<float, size_t>> order_;
};

}  // namespace th::gfx

// Text on the CPU side: UTF-8 decoding, a signed-distance glyph atlas baked from a TrueType font,
// and line layout. The renderer uploads the atlas and draws the quads that layout() returns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render_list.h"

namespace th::gfx {

// Malformed or truncated sequences decode to U+FFFD, one per bad byte.
std::u32string decodeUtf8(std::string_view text);

// Atlas texels hold 128 + kSdfUnitsPerTexel * (signed distance to the outline in texels),
// positive inside; the sprite atlas uses the same encoding.
inline constexpr float kSdfUnitsPerTexel = 15.0f;

// One glyph to draw: a rectangle in the units of the size passed to layout() (y up, origin at
// the anchor) and where it is in the atlas (0..1, v down, so the top-left corner has the smaller
// v).
struct GlyphQuad {
    Vec2 min{0.0f}, max{0.0f};
    Vec2 uvTopLeft{0.0f}, uvBottomRight{0.0f};
};

class Font {
  public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    // Bakes ASCII, Latin-1 and the Turkish letters; false if the file cannot be read or parsed.
    bool load(const std::string& path);
    bool loaded() const;

    int atlasWidth() const;
    int atlasHeight() const;
    const std::vector<uint8_t>& atlas() const;  // one byte per texel, rows top to bottom
    float texelsPerEm() const;                  // atlas texels per unit of font size

    // Whether the codepoint has its own glyph (others draw as U+FFFD or '?').
    bool hasGlyph(char32_t codepoint) const;

    // Quads for `text` scaled to `size`, aligned about the anchor at (0, 0). wrapWidth > 0 breaks
    // lines between words so that each fits when it can.
    std::vector<GlyphQuad> layout(std::string_view text, float size, TextAlign align,
                                  TextVAlign valign, float wrapWidth = 0.0f) const;
    // Width of the widest line and height of all lines, at `size`.
    Vec2 measure(std::string_view text, float size, float wrapWidth = 0.0f) const;
    float lineHeight(float size) const;

  private:
    friend class FontBake;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A font baked over several calls, for a host that spreads its start over frames: begin() reads
// the file and lists the glyphs, each step() computes the distances of some of them, and
// finish() packs the atlas. Font::load() is all of it at once.
class FontBake {
  public:
    FontBake();
    ~FontBake();
    FontBake(const FontBake&) = delete;
    FontBake& operator=(const FontBake&) = delete;

    bool begin(const std::string& path);  // false when the file cannot be read or parsed
    // The distances of up to `glyphs` more glyphs; true once every glyph has them.
    bool step(size_t glyphs);
    // The font, with the steps still left done first; not loaded when begin() failed.
    Font finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace th::gfx

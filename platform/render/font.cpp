/*
 * Turns a TrueType file into an atlas of signed distances and lays out text as quads that point
 * into it. FontBake::begin reads the file and lists the glyphs, step computes their distance
 * bitmaps in batches, and finish packs them and hands the result to a Font; Font::load runs the
 * whole chain at once. Text then goes through decodeUtf8 and Impl::lines to layout or measure,
 * which share the same widths and kerning. Metrics are kept in ems and multiplied by the text size
 * last.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "platform/render/parallel.h"

// The only definition of the TrueType reader; static so that no other library can clash with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace th::gfx {

namespace {

constexpr float kBakePx = 48.0f;  // atlas texels per em
constexpr int kPadding = 8;       // texels of distance kept around each glyph (outline room)
// The display font's bold is light for headings and counters read at a glance: every outline is
// baked this far further out (3% of the em), which thickens the strokes and keeps the round ends.
constexpr float kEmboldenTexels = 1.6f;
constexpr int kAtlasWidth = 1024;
// Serves twice: decodeUtf8 puts it in place of bad bytes, and its glyph, where the font has one,
// is drawn for characters that were not baked.
constexpr char32_t kReplacement = 0xFFFD;

// Characters the font lacks are dropped later, in begin. The ASCII range has to keep '?', which
// finish takes as the fallback glyph when the font has no U+FFFD.
std::vector<char32_t> bakedCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) cps.push_back(c);
    // Turkish letters beyond Latin-1, and the punctuation that game texts tend to use.
    for (char32_t c :
         {0x11E,  0x11F,  0x130,  0x131,  0x15E,  0x15F,  0x2013, 0x2014, 0x2018, 0x2019,
          0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2192, 0x2605, 0x2764, 0xFFFD}) {
        cps.push_back(c);
    }
    return cps;
}

// stbtt__compute_crossings_x for a whole row of texels: where the row's ray meets each line and
// curve of the outline does not depend on the texel, only the test against its x does. Each
// crossing keeps the terms stbtt sums, summed in the same order, so that the windings are the
// same to the bit.
class RowCrossings {
  public:
    RowCrossings(float y, int count, const stbtt_vertex* verts) {
        // A ray never passes through a vertex of the shape.
        const float frac = std::fmod(y, 1.0f);
        // Vertices have whole-number coordinates, so a ray within a hundredth of one is moved off
        // it: 12.004 becomes 12.014 and 12.995 becomes 12.985. A ray through a shared vertex could
        // count both of its segments or neither.
        if (frac < 0.01f)
            y += 0.01f;
        else if (frac > 0.99f)
            y -= 0.01f;
        for (int i = 0; i < count; ++i) {
            const stbtt_vertex& v = verts[i];
            if (v.type == STBTT_vline) {
                // An outline opens with a move, so a line or a curve has a vertex before it to
                // start from.
                addLine(y, verts[i - 1].x, verts[i - 1].y, v.x, v.y);
            } else if (v.type == STBTT_vcurve) {
                const int x0 = verts[i - 1].x, y0 = verts[i - 1].y;
                const int x1 = v.cx, y1 = v.cy, x2 = v.x, y2 = v.y;
                const int ay = std::min(y0, std::min(y1, y2)), by = std::max(y0, std::max(y1, y2));
                if (!(y > static_cast<float>(ay) && y < static_cast<float>(by))) continue;
                // A control point that coincides with an end makes the curve a straight line,
                // which is handled as one.
                if ((x0 == x1 && y0 == y1) || (x1 == x2 && y1 == y2)) {
                    addLine(y, x0, y0, x2, y2);
                } else {
                    addCurve(y, std::min(x0, std::min(x1, x2)), static_cast<float>(x0),
                             static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
                             static_cast<float>(x2), static_cast<float>(y2));
                }
            }
        }
    }

    // Sums the directions of the crossings left of x; 0 means outside. In the hole of an O, the
    // outer contour's +1 and the inner one's -1 cancel. For a curve, x is subtracted before the
    // two terms are added, which keeps the rounding the same as stbtt's.
    int winding(float x) const {
        int winding = 0;
        for (const Crossing& c : crossings_) {
            if (!(x > static_cast<float>(c.minX))) continue;
            if (c.line) {
                if (c.at < x) winding += c.dir;
            } else if ((c.at - x) + c.t1 + c.t2 < 0) {
                winding += c.dir;
            }
        }
        return winding;
    }

  private:
    struct Crossing {
        int minX;      // the texel lies right of this (stbtt's prefilter)
        float at;      // a line's crossing; a curve's start x
        float t1, t2;  // a curve's: added to (start x - x) in this order
        int dir;
        bool line;
    };

    void addLine(float y, int x0, int y0, int x1, int y1) {
        if (!(y > static_cast<float>(std::min(y0, y1)) && y < static_cast<float>(std::max(y0, y1))))
            return;
        // Interpolates along the line: from (0, 0) to (10, 20) a ray at y = 5 gives 5 / 20 * 10 =
        // 2.5, with direction +1 because the line rises. The strict test above excludes level
        // lines, so the division is never by zero.
        const float at = (y - static_cast<float>(y0)) / static_cast<float>(y1 - y0) *
                             static_cast<float>(x1 - x0) +
                         static_cast<float>(x0);
        crossings_.push_back({std::min(x0, x1), at, 0.0f, 0.0f, y0 < y1 ? 1 : -1, true});
    }

    void addCurve(float y, int minX, float x0, float y0, float x1, float y1, float x2, float y2) {
        // The curve's height less y is a*s*s + 2*b*s + c. Since b is half the linear term, the
        // roots are (-b ± sqrt(b*b - a*c)) / a, without the usual factor 4.
        const float a = y0 - 2 * y1 + y2;
        const float b = y1 - y0;
        const float c = y0 - y;
        float s0 = 0.0f, s1 = 0.0f;
        int num = 0;
        if (a != 0.0f) {
            const float discr = b * b - a * c;
            // At zero the ray merely touches the curve's turning point and does not cross, so no
            // winding changes.
            if (discr > 0.0f) {
                const float rcpna = -1 / a;
                const float d = std::sqrt(discr);
                s0 = (b + d) * rcpna;
                s1 = (b - d) * rcpna;
                if (s0 >= 0.0f && s0 <= 1.0f) num = 1;
                if (d > 0.0f && s1 >= 0.0f && s1 <= 1.0f) {
                    // The loop below reads s0 first, so a second root that is the sole one in
                    // range moves into its place.
                    if (num == 0) s0 = s1;
                    ++num;
                }
            }
        } else {
            // b is not 0 here: with a and b both 0 the curve is level, and the constructor's
            // height test has already passed over it.
            s0 = c / (-2 * b);
            if (s0 >= 0.0f && s0 <= 1.0f) num = 1;
        }
        const float q10 = x1 - x0, q20 = x2 - x0;
        for (int k = 0; k < num; ++k) {
            const float s = k == 0 ? s0 : s1;
            // The crossing's x is x0 plus the two terms stored here. The sign of a*s + b, half the
            // curve's slope in y, tells whether it rises or falls through the ray, matching the +1
            // and -1 of addLine.
            crossings_.push_back({minX, x0, s * (2.0f - 2.0f * s) * q10, s * s * q20,
                                  a * s + b < 0 ? -1 : 1, false});
        }
    }

    std::vector<Crossing> crossings_;
};

// stbtt_GetGlyphSDF's distances, the same values sooner: the distance to the outline changes by
// at most one texel from one texel to the next, so the last texel's distance plus one bounds
// this one's, and every segment and curve farther than that is passed over before any cubic is
// solved. That one reads every curve for every texel, most of the start-up time on a phone.
unsigned char* glyphDistances(const stbtt_fontinfo* info, float scale, int glyph, int padding,
                              unsigned char onEdge, float perTexel, int* width, int* height,
                              int* xoff, int* yoff) {
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(info, glyph, scale, scale, 0.0f, 0.0f, &ix0, &iy0, &ix1, &iy1);
    // A glyph without ink, such as a space, has an empty box. It gives no bitmap and leaves the
    // output sizes untouched; finish drops it from the packing.
    if (ix0 == ix1 || iy0 == iy1) return nullptr;
    ix0 -= padding;
    iy0 -= padding;
    ix1 += padding;
    iy1 += padding;
    const int w = ix1 - ix0, h = iy1 - iy0;
    *width = w;
    *height = h;
    *xoff = ix0;
    *yoff = iy0;
    const float sxScale = scale, syScale = -scale;  // the bitmap's rows run downwards
    stbtt_vertex* verts = nullptr;
    const int count = stbtt_GetGlyphShape(info, glyph, &verts);
    // Taken from stbtt's allocator because the caller owns the result and frees it with
    // stbtt_FreeSDF.
    auto* data = static_cast<unsigned char*>(STBTT_malloc(w * h, nullptr));
    // One factor per vertex, worked out once for the whole glyph: 1 / length for a line, 1 /
    // squared length of the second difference for a curve. A 0 marks the degenerate cases: a line
    // of no length, which is skipped, and a curve without a squared term, which needs the
    // quadratic solver.
    std::vector<float> pre(static_cast<size_t>(std::max(count, 0)), 0.0f);
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const stbtt_vertex& v = verts[i];
        if (v.type == STBTT_vline) {
            const float x0 = v.x * sxScale, y0 = v.y * syScale;
            const float x1 = verts[j].x * sxScale, y1 = verts[j].y * syScale;
            const float d = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
            pre[i] = d == 0.0f ? 0.0f : 1.0f / d;
        } else if (v.type == STBTT_vcurve) {
            const float x2 = verts[j].x * sxScale, y2 = verts[j].y * syScale;
            const float x1 = v.cx * sxScale, y1 = v.cy * syScale;
            const float x0 = v.x * sxScale, y0 = v.y * syScale;
            const float bx = x0 - 2 * x1 + x2, by = y0 - 2 * y1 + y2;
            const float len2 = bx * bx + by * by;
            pre[i] = len2 != 0.0f ? 1.0f / len2 : 0.0f;
        }
    }
    // Farther than this from the outline a texel is 0 or 255 whatever the distance: no line or
    // curve farther away need be read.
    const float far =
        static_cast<float>(std::max(255 - onEdge, static_cast<int>(onEdge))) / perTexel + 0.01f;
    float rowStart = far;  // the distance at the first texel of the row before
    std::vector<int> near;
    for (int y = iy0; y < iy1; ++y) {
        // The first texel of a row lies one texel below the first of the row before, so the same
        // bound carries down. The top row has none above it and starts from far.
        float last = rowStart;
        // The outline stays in font units here, so the row's centre is divided by the negative
        // scale, which also turns it the right way up.
        const RowCrossings row((static_cast<float>(y) + 0.5f) / syScale, count, verts);
        const float rowY = static_cast<float>(y) + 0.5f;
        // Keeps the segments whose height range comes within far of this row. With far at 8, a row
        // at 10.5 keeps those that reach between 2.5 and 18.5. A curve never leaves the hull of
        // its three points, so the control point is enough to bound it.
        near.clear();
        for (int i = 0; i < count; ++i) {
            const stbtt_vertex& v = verts[i];
            if (v.type != STBTT_vline && v.type != STBTT_vcurve) continue;
            const float y0 = v.y * syScale, y1 = verts[i - 1].y * syScale;
            const float yc = v.type == STBTT_vcurve ? v.cy * syScale : y0;
            if (std::min(y0, std::min(y1, yc)) < rowY + far &&
                std::max(y0, std::max(y1, yc)) > rowY - far)
                near.push_back(i);
        }
        for (int x = ix0; x < ix1; ++x) {
            // A hundredth over the one-texel bound keeps float rounding from ever cutting it.
            float minDist = std::min(last + 1.01f, far);
            const float sx = static_cast<float>(x) + 0.5f;
            const float sy = static_cast<float>(y) + 0.5f;
            const int winding = row.winding(sx / sxScale);
            for (const int i : near) {
                const float x0 = verts[i].x * sxScale, y0 = verts[i].y * syScale;
                if (verts[i].type == STBTT_vline && pre[i] != 0.0f) {
                    const float x1 = verts[i - 1].x * sxScale, y1 = verts[i - 1].y * syScale;
                    // The box grows by the best distance so far, not by far, so the test gets
                    // sharper as closer segments are found.
                    if (!(sx > std::min(x0, x1) - minDist && sx < std::max(x0, x1) + minDist &&
                          sy > std::min(y0, y1) - minDist && sy < std::max(y0, y1) + minDist)) {
                        continue;
                    }
                    // Only the line's own end is measured as a point: its start is the end of the
                    // segment before it in the closed outline, and is measured there.
                    const float d2 = (x0 - sx) * (x0 - sx) + (y0 - sy) * (y0 - sy);
                    if (d2 < minDist * minDist) minDist = std::sqrt(d2);
                    // The cross product over the length is the distance to the endless line; it
                    // counts only if the foot t falls within the segment. From (0, 0) to (10, 0),
                    // a texel at (5, 3) gives 30 * 0.1 = 3 with t = 0.5, so 3 is taken.
                    const float d =
                        std::abs((x1 - x0) * (y0 - sy) - (y1 - y0) * (x0 - sx)) * pre[i];
                    if (d < minDist) {
                        const float dx = x1 - x0, dy = y1 - y0;
                        const float px = x0 - sx, py = y0 - sy;
                        const float t = -(px * dx + py * dy) / (dx * dx + dy * dy);
                        if (t >= 0.0f && t <= 1.0f) minDist = d;
                    }
                } else if (verts[i].type == STBTT_vcurve) {
                    const float x2 = verts[i - 1].x * sxScale, y2 = verts[i - 1].y * syScale;
                    const float x1 = verts[i].cx * sxScale, y1 = verts[i].cy * syScale;
                    const float bx0 = std::min(x0, std::min(x1, x2)),
                                by0 = std::min(y0, std::min(y1, y2));
                    const float bx1 = std::max(x0, std::max(x1, x2)),
                                by1 = std::max(y0, std::max(y1, y2));
                    if (!(sx > bx0 - minDist && sx < bx1 + minDist && sy > by0 - minDist &&
                          sy < by1 + minDist)) {
                        continue;
                    }
                    int num = 0;
                    // The nearest point is where the vector from the texel to the curve is square
                    // to the curve's direction, which gives a cubic in t. Here t runs backwards,
                    // from 0 at this vertex to 1 at the one before.
                    const float ax = x1 - x0, ay = y1 - y0;
                    const float bx = x0 - 2 * x1 + x2, by = y0 - 2 * y1 + y2;
                    const float mx = x0 - sx, my = y0 - sy;
                    float res[3] = {0.0f, 0.0f, 0.0f};
                    const float aInv = pre[i];
                    if (aInv == 0.0f) {  // second degree: the quadratic formula
                        const float a = 3 * (ax * bx + ay * by);
                        const float b = 2 * (ax * ax + ay * ay) + (mx * bx + my * by);
                        const float c = mx * ax + my * ay;
                        if (a == 0.0f) {
                            if (b != 0.0f) res[num++] = -c / b;
                        } else {
                            const float disc = b * b - 4 * a * c;
                            if (disc >= 0.0f) {
                                const float root = std::sqrt(disc);
                                res[0] = (-b - root) / (2 * a);
                                res[1] = (-b + root) / (2 * a);
                                num = 2;
                            }
                        }
                    } else {
                        // Divided through by the cubic's leading term, since stbtt's solver takes
                        // that as 1.
                        const float b = 3 * (ax * bx + ay * by) * aInv;
                        const float c = (2 * (ax * ax + ay * ay) + (mx * bx + my * by)) * aInv;
                        const float d = (mx * ax + my * ay) * aInv;
                        num = stbtt__solve_cubic(b, c, d, res);
                    }
                    // The curve's end is measured by itself: the cubic finds turning points of the
                    // distance, and an end can be nearest without being one.
                    const float d2 = (x0 - sx) * (x0 - sx) + (y0 - sy) * (y0 - sy);
                    if (d2 < minDist * minDist) minDist = std::sqrt(d2);
                    for (int k = 0; k < num; ++k) {
                        const float t = res[k];
                        if (t < 0.0f || t > 1.0f) continue;
                        const float it = 1.0f - t;
                        const float px = it * it * x0 + 2 * t * it * x1 + t * t * x2;
                        const float py = it * it * y0 + 2 * t * it * y1 + t * t * y2;
                        const float e2 = (px - sx) * (px - sx) + (py - sy) * (py - sy);
                        if (e2 < minDist * minDist) minDist = std::sqrt(e2);
                    }
                }
            }
            // A distance that stopped at far may be less than the true one. That does no harm: the
            // next bound is capped at far as well, and at far the texel is already fully 0 or 255.
            last = minDist;
            if (x == ix0) rowStart = minDist;
            // Values rise inwards and fall outwards from onEdge. With onEdge 128 and perTexel 16,
            // two texels inside give 160 and two outside give 96.
            const float val =
                static_cast<float>(onEdge) + perTexel * (winding == 0 ? -minDist : minDist);
            // The clamp comes before the cast because converting a float outside the range of
            // unsigned char is undefined.
            data[(y - iy0) * w + (x - ix0)] =
                static_cast<unsigned char>(std::clamp(val, 0.0f, 255.0f));
        }
    }
    STBTT_free(verts, nullptr);
    return data;
}

}  // namespace

// Does not fail on bad input: a sequence that cannot be read gives one replacement character and
// skips a single byte, so reading picks up again at the next good one. E2 82 41 gives two
// replacements and then 'A', while E2 82 AC gives U+20AC.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            // min is the smallest value that needs this many bytes. C0 80 decodes to 0, below
            // 0x80, and is rejected as overlong.
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The sequence's last byte has to lie inside the text, so a character cut off at the end
        // is never read past it.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are rejected like bad bytes.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Holds what a font needs after baking. info points into file's bytes, and kern still reads them
// for each pair, so file has to live as long as info and must not be resized. Owners pass the Impl
// on by pointer, so its address and the pointers into it outlast a move.
struct Font::Impl {
    struct Glyph {
        int index = 0;
        float advance = 0.0f;  // em
        // The quad's corners in ems from the pen position on the baseline, y upwards. They take in
        // the padding, so neighbouring quads may overlap.
        Vec2 min{0.0f}, max{0.0f};
        Vec2 uvTopLeft{0.0f}, uvBottomRight{0.0f};
        bool visible = false;
    };

    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float unitsToEm = 0.0f;
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f, capHeight = 0.0f;  // em
    std::unordered_map<char32_t, Glyph> glyphs;
    // Points into glyphs, whose elements stay put when the map grows. finish sets it, and find
    // relies on it.
    const Glyph* fallback = nullptr;
    std::vector<uint8_t> atlas;
    int atlasHeight = 0;

    const Glyph& find(char32_t c) const {
        const auto it = glyphs.find(c);
        return it != glyphs.end() ? it->second : *fallback;
    }

    float kern(const Glyph& a, const Glyph& b) const {
        return static_cast<float>(stbtt_GetGlyphKernAdvance(&info, a.index, b.index)) * unitsToEm;
    }

    // Adds the same kerning and advances in the same order as layout moves its pen, so centred and
    // right-aligned lines end where they should.
    float width(const std::u32string& line) const {
        float w = 0.0f;
        const Glyph* prev = nullptr;
        for (char32_t c : line) {
            const Glyph& g = find(c);
            if (prev) w += kern(*prev, g);
            w += g.advance;
            prev = &g;
        }
        return w;
    }

    // Splits at '\n' and, when wrap > 0 (em), between words.
    std::vector<std::u32string> lines(std::string_view text, float wrap) const {
        std::vector<std::u32string> out;
        const std::u32string all = decodeUtf8(text);
        size_t start = 0;
        // Empty text gives one empty line, and a closing newline gives an empty last line: "a\n"
        // becomes "a" and "".
        while (true) {
            const size_t end = std::min(all.find(U'\n', start), all.size());
            const std::u32string paragraph = all.substr(start, end - start);
            if (wrap <= 0.0f) {
                out.push_back(paragraph);
            } else {
                std::u32string line;
                size_t pos = 0;
                while (pos <= paragraph.size()) {
                    const size_t space = std::min(paragraph.find(U' ', pos), paragraph.size());
                    const std::u32string word = paragraph.substr(pos, space - pos);
                    const std::u32string joined = line.empty() ? word : line + U' ' + word;
                    // A first word is taken whatever its width, so a word wider than wrap stands
                    // alone, uncut. With room for seven equal letters, "aaa bbb ccc" becomes "aaa
                    // bbb" and "ccc".
                    if (!line.empty() && width(joined) > wrap) {
                        out.push_back(line);
                        line = word;
                    } else {
                        line = joined;
                    }
                    // At the last word space equals the paragraph's size, so this steps past it
                    // and ends the loop.
                    pos = space + 1;
                }
                out.push_back(line);
            }
            if (end >= all.size()) break;
            start = end + 1;
        }
        return out;
    }
};

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

namespace {

// A glyph on its way to the atlas. pixels is null until step has run, and stays null for a glyph
// without ink. The offsets are in texels from the pen position, y downwards.
struct BakedGlyph {
    char32_t cp;
    int index;
    unsigned char* pixels;
    int w, h, xoff, yoff;
};

}  // namespace

// A bake in progress. It owns the bitmaps through raw pointers, hence no copies, and frees them if
// the bake is dropped halfway; finish nulls each pointer it has freed so that none is freed twice.
struct FontBake::State {
    std::unique_ptr<Font::Impl> impl = std::make_unique<Font::Impl>();
    float scale = 0.0f;
    std::vector<BakedGlyph> bitmaps;
    size_t done = 0;  // bitmaps with their distances

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        for (const BakedGlyph& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);
    }
};

// Defaulted below State, because unique_ptr can delete it only where the type is complete.
FontBake::FontBake() = default;
FontBake::~FontBake() = default;

// state_ is set only at the very end, so after a failure step reports that it is done and finish
// gives an empty Font.
bool FontBake::begin(const std::string& path) {
    state_.reset();
    auto state = std::make_unique<State>();
    Font::Impl* impl = state->impl.get();
    // Read whole at once: byte by byte through a stream iterator costs a browser milliseconds.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream opens at its end, so the position is the file's size; a file that does not open
    // counts as empty and fails below.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    impl->file.resize(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(impl->file.data()),
            static_cast<std::streamsize>(impl->file.size()));
    // Cut to what was really read, and before stbtt_InitFont, which keeps a pointer into this
    // buffer.
    impl->file.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (impl->file.empty() || !stbtt_InitFont(&impl->info, impl->file.data(),
                                              stbtt_GetFontOffsetForIndex(impl->file.data(), 0))) {
        return false;
    }
    stbtt_fontinfo* info = &impl->info;
    // For a font of 1000 units per em the scale is 48 / 1000 = 0.048 texels a unit, and unitsToEm
    // comes out as 0.001.
    state->scale = stbtt_ScaleForMappingEmToPixels(info, kBakePx);
    impl->unitsToEm = state->scale / kBakePx;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
    impl->ascent = static_cast<float>(asc) * impl->unitsToEm;
    impl->descent = static_cast<float>(desc) * impl->unitsToEm;
    impl->lineGap = static_cast<float>(gap) * impl->unitsToEm;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The top of 'H' stands for the height of capitals, which layout uses to centre text
    // vertically.
    stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1);
    impl->capHeight = static_cast<float>(y1) * impl->unitsToEm;

    for (char32_t cp : bakedCodepoints()) {
        const int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph shape, so such characters are left to the fallback.
        // The space is kept regardless, as a character with an advance of its own.
        if (index == 0 && cp != U' ') continue;
        Font::Impl::Glyph g;
        g.index = index;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
        g.advance = static_cast<float>(advance) * impl->unitsToEm;
        impl->glyphs[cp] = g;
        state->bitmaps.push_back({cp, index, nullptr, 0, 0, 0, 0});
    }
    state_ = std::move(state);
    return true;
}

bool FontBake::step(size_t glyphs) {
    if (!state_) return true;
    State& s = *state_;
    const size_t first = s.done;
    const size_t count = std::min(glyphs, s.bitmaps.size() - first);
    // The distances are most of the start-up time: computed on every core, glyph by glyph.
    parallelFor(count, [&](size_t i) {
        // Each index writes its own entry and only reads the shared font, so the threads need no
        // lock.
        BakedGlyph& b = s.bitmaps[first + i];
        // The edge value lies above 128, so the level 128 falls about kEmboldenTexels outside the
        // true outline; that is what thickens the glyphs.
        b.pixels =
            glyphDistances(&s.impl->info, s.scale, b.index, kPadding,
                           static_cast<unsigned char>(128.0f + kEmboldenTexels * kSdfUnitsPerTexel),
                           kSdfUnitsPerTexel, &b.w, &b.h, &b.xoff, &b.yoff);
    });
    s.done += count;
    return s.done == s.bitmaps.size();
}

Font FontBake::finish() {
    Font font;
    // Computes whatever step has not done yet; the huge count is cut to the glyphs left. The state
    // is then moved out, so a second finish gives an empty Font.
    if (!state_ || !step(std::numeric_limits<size_t>::max())) return font;
    const std::unique_ptr<State> state = std::move(state_);
    std::vector<BakedGlyph>& bitmaps = state->bitmaps;
    Font::Impl* impl = state->impl.get();
    // Glyphs without ink leave the packing but stay in the glyph map, where they still advance the
    // pen.
    std::erase_if(bitmaps, [](const BakedGlyph& b) { return b.pixels == nullptr; });

    // Shelf packing, tallest first.
    std::sort(bitmaps.begin(), bitmaps.end(), [](const BakedGlyph& a, const BakedGlyph& b) {
        // Equal heights fall back on the code point, because std::sort may order ties in any way;
        // the atlas thus comes out the same each time.
        return a.h != b.h ? a.h > b.h : a.cp < b.cp;
    });
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, shelf = 0;
    for (const BakedGlyph& b : bitmaps) {
        // With x at 980, a glyph 60 texels wide would end at 1040, past 1024, and opens a new
        // shelf. The free texel after each glyph and shelf keeps filtered reads off the neighbour.
        if (x + b.w > kAtlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        places.push_back({x, y});
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // The height doubles until the last shelf fits: 300 rows give 512.
    int height = 64;
    while (height < y + shelf) height *= 2;
    impl->atlasHeight = height;
    impl->atlas.assign(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(height), 0);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        BakedGlyph& b = bitmaps[i];
        const Place p = places[i];
        for (int row = 0; row < b.h; ++row) {
            std::copy_n(b.pixels + row * b.w, b.w,
                        impl->atlas.begin() + (p.y + row) * kAtlasWidth + p.x);
        }
        Font::Impl::Glyph& g = impl->glyphs[b.cp];
        g.visible = true;
        // Turns the bitmap's downward offsets into upward ems. With yoff -40 and h 50 the quad
        // runs from -10 / 48 to 40 / 48, so it dips below the baseline.
        g.min = Vec2(static_cast<float>(b.xoff), -static_cast<float>(b.yoff + b.h)) / kBakePx;
        g.max = Vec2(static_cast<float>(b.xoff + b.w), -static_cast<float>(b.yoff)) / kBakePx;
        const Vec2 size(kAtlasWidth, height);
        g.uvTopLeft = Vec2(p.x, p.y) / size;
        g.uvBottomRight = Vec2(p.x + b.w, p.y + b.h) / size;
        stbtt_FreeSDF(b.pixels, nullptr);
        b.pixels = nullptr;
    }
    const auto fb = impl->glyphs.find(kReplacement);
    impl->fallback = fb != impl->glyphs.end() ? &fb->second : &impl->glyphs.at(U'?');
    font.impl_ = std::move(state->impl);
    return font;
}

// A file that cannot be read leaves the font as it was, since the new one is assigned only after
// begin succeeds.
bool Font::load(const std::string& path) {
    FontBake bake;
    if (!bake.begin(path)) return false;
    *this = bake.finish();
    return true;
}

bool Font::loaded() const {
    return impl_ != nullptr;
}
int Font::atlasWidth() const {
    return impl_ ? kAtlasWidth : 0;
}
int Font::atlasHeight() const {
    return impl_ ? impl_->atlasHeight : 0;
}

const std::vector<uint8_t>& Font::atlas() const {
    // The function returns a reference, so an unloaded font needs an empty vector that outlives
    // the call.
    static const std::vector<uint8_t> empty;
    return impl_ ? impl_->atlas : empty;
}

float Font::texelsPerEm() const {
    return kBakePx;
}

bool Font::hasGlyph(char32_t codepoint) const {
    return impl_ && impl_->glyphs.count(codepoint) > 0;
}

float Font::lineHeight(float size) const {
    // The descent is negative below the baseline, hence the minus. Ascent 0.8, descent -0.2 and
    // gap 0.1 at size 20 give 22.
    return impl_ ? (impl_->ascent - impl_->descent + impl_->lineGap) * size : 0.0f;
}

std::vector<GlyphQuad> Font::layout(std::string_view text, float size, TextAlign align,
                                    TextVAlign valign, float wrapWidth) const {
    std::vector<GlyphQuad> out;
    if (!impl_ || size <= 0.0f) return out;
    // Line breaking works in ems, so 300 wide at size 20 wraps at 15. A width of 0 or less does
    // not wrap.
    const std::vector<std::u32string> lines = impl_->lines(text, wrapWidth / size);
    const float lh = lineHeight(1.0f);
    float baseline = 0.0f;
    if (valign == TextVAlign::Middle) {
        // Centres the block from the top of the first line's capitals to the last baseline. Three
        // lines with a line height of 1.2 and capitals of 0.7 start at 0.85 and end at -1.55, with
        // their top at 1.55.
        baseline = (static_cast<float>(lines.size() - 1) * lh - impl_->capHeight) * 0.5f;
    }
    for (const std::u32string& line : lines) {
        float pen = 0.0f;
        if (align != TextAlign::Left) {
            const float w = impl_->width(line);
            pen = align == TextAlign::Center ? -w * 0.5f : -w;
        }
        const Impl::Glyph* prev = nullptr;
        for (char32_t c : line) {
            const Impl::Glyph& g = impl_->find(c);
            if (prev) pen += impl_->kern(*prev, g);
            if (g.visible) {
                const Vec2 origin(pen, baseline);
                out.push_back({(origin + g.min) * size, (origin + g.max) * size, g.uvTopLeft,
                               g.uvBottomRight});
            }
            pen += g.advance;
            prev = &g;
        }
        // y points upwards, so the next line lies lower.
        baseline -= lh;
    }
    return out;
}

// Gives the widest line and the summed line heights, with the same breaks as layout. Empty text
// still measures one line high.
Vec2 Font::measure(std::string_view text, float size, float wrapWidth) const {
    if (!impl_ || size <= 0.0f) return Vec2(0.0f);
    const std::vector<std::u32string> lines = impl_->lines(text, wrapWidth / size);
    float w = 0.0f;
    for (const std::u32string& line : lines) w = std::max(w, impl_->width(line));
    return {w * size, lineHeight(size) * static_cast<float>(lines.size())};
}

}  // namespace th::gfx

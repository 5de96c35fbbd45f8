/*
 * Bakes a fixed table of distance functions into a one-byte-per-texel atlas, one square cell for
 * each table entry. A sprite's position in the table is its index: the name list, the lookup by
 * name, the baking and the texture coordinates rely on that one order. emptySpriteAtlas must size
 * the atlas before bakeSprites writes into it; bakeSpriteAtlas does both at once. Baking and
 * spriteUv each work out a cell's column and row from the index and the atlas width, so a change
 * of layout has to be made in both.
 */
#include "platform/render/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/render/font.h"
#include "platform/render/parallel.h"

namespace th::gfx {

namespace {

// Signed distances in sprite units: the cell spans -1..1 on both axes, y up; negative inside.
float circle(Vec2 p, Vec2 c, float r) {
    return glm::length(p - c) - r;
}

// The corner radius is taken out of the half extents before it is added back, so the box never
// grows beyond `half`. With half = (0.72, 0.52) and round = 0.14, the point 0.72 right of the
// centre gives q = (0.14, -0.38), and 0.14 + 0 - 0.14 = 0: still on the edge.
float box(Vec2 p, Vec2 c, Vec2 half, float round = 0.0f) {
    const Vec2 q = glm::abs(p - c) - half + round;
    // The first term measures outside points, corners included; the second is negative only when
    // both parts of q are, and measures inside points to the nearest side.
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping the projection to 0..1 gives the stroke round ends. The end points must differ,
    // since their squared distance is the divisor.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// `r` is the middle of the band and `thickness` its full width: r = 0.8 with thickness 0.3 covers
// radii 0.65 to 0.95.
float ring(Vec2 p, Vec2 c, float r, float thickness) {
    return std::abs(glm::length(p - c) - r) - thickness * 0.5f;
}

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign starts as
// outside and flips for each edge crossed by a ray going right from p, so the winding of the
// vertices does not matter. Needs a non-empty list without equal neighbours, because v[0] is read
// and dot(e, e) divides.
float polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // One end is tested with >= and the other with <, so a ray through a shared vertex does
        // not count the same crossing twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Counter-clockwise for positive degrees, with y up.
Vec2 rotate(Vec2 p, float degrees) {
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Ten vertices 36 degrees apart, outer and inner radius in turn, beginning with an outer point
// straight up.
std::vector<Vec2> starPoints(float outer, float inner, Vec2 center = Vec2(0.0f)) {
    std::vector<Vec2> v;
    for (int k = 0; k < 10; ++k) {
        const float r = k % 2 == 0 ? outer : inner;
        v.push_back(center + rotate({0.0f, r}, 36.0f * static_cast<float>(k)));
    }
    return v;
}

// The minimum is negative wherever either shape is, so the sign is exact. Where shapes overlap,
// the depth is only a lower bound.
float unite(float a, float b) {
    return std::min(a, b);
}
// Negating b swaps its inside and outside, so the maximum keeps the part of a that b does not
// cover.
float cut(float a, float b) {
    return std::max(a, -b);
}

float heart(Vec2 p) {
    // Unit heart from (0, 0) at the tip to about y = 1.1 at the lobes; scaled to the cell.
    Vec2 q = Vec2(std::abs(p.x), p.y + 0.8f) / 1.45f;
    float d;
    // Above this diagonal the nearest outline is the lobe's circle; below it, either the notch at
    // (0, 1) or the straight side running up from the tip.
    if (q.y + q.x > 1.0f) {
        d = glm::length(q - Vec2(0.25f, 0.75f)) - std::sqrt(2.0f) / 4.0f;
    } else {
        // b runs from the nearest point of the line x = y to q: half the sum of the coordinates is
        // that point's x and y. The maximum stops it at the tip.
        const Vec2 a = q - Vec2(0.0f, 1.0f), b = q - 0.5f * std::max(q.x + q.y, 0.0f);
        d = std::sqrt(std::min(glm::dot(a, a), glm::dot(b, b))) * (q.x - q.y > 0 ? 1.0f : -1.0f);
    }
    // Dividing the point by 1.45 shrank distances by the same factor; this brings them back to
    // sprite units, which the baking scales to texels.
    return d * 1.45f;
}

// `distance` is called from inside parallelFor, so it must not change shared state. spriteIndex
// returns the first match, so a repeated name would hide the later entry.
struct Sprite {
    const char* name;
    std::function<float(Vec2)> distance;
};

// Built on the first call and kept. Inserting an entry moves the index and cell of those after it,
// so look sprites up by name and do not store indices outside the program.
const std::vector<Sprite>& sprites() {
    static const std::vector<Sprite> list = {
        {"ring",
         [](Vec2 p) {
             return ring(p, {0, 0}, 0.8f, 0.3f);
         }},
        {"diamond",
         [](Vec2 p) {
             const float gem = polygon(
                 p, {{-0.95f, 0.3f}, {0.0f, -0.9f}, {0.95f, 0.3f}, {0.55f, 0.8f}, {-0.55f, 0.8f}});
             // The facet lines are gathered into one shape and cut out of the gem at the end, so
             // they show as gaps.
             float facets = segment(p, {-0.95f, 0.3f}, {0.95f, 0.3f}, 0.04f);
             const std::array<Vec2, 5> crown = {
                 {{-0.55f, 0.8f}, {-0.25f, 0.3f}, {0.0f, 0.8f}, {0.25f, 0.3f}, {0.55f, 0.8f}}};
             for (size_t i = 0; i + 1 < crown.size(); ++i) {
                 facets = unite(facets, segment(p, crown[i], crown[i + 1], 0.035f));
             }
             facets = unite(facets, segment(p, {-0.25f, 0.3f}, {0.0f, -0.9f}, 0.035f));
             facets = unite(facets, segment(p, {0.25f, 0.3f}, {0.0f, -0.9f}, 0.035f));
             return cut(gem, facets);
         }},
        {"star",
         [](Vec2 p) { return polygon(p - Vec2(0, -0.06f), starPoints(0.9f, 0.4f)) - 0.05f; }},
        {"heart", heart},
        {"lock",
         [](Vec2 p) {
             const float body = box(p, {0, -0.38f}, {0.72f, 0.52f}, 0.14f);
             // The maximum with 0.28 - y keeps only the part of the ring above y = 0.28. The legs
             // below continue it at the same x (0.42) and half width (0.09), and end inside the
             // body, whose top is at 0.14.
             const float arch = std::max(ring(p, {0, 0.28f}, 0.42f, 0.18f), 0.28f - p.y);
             float shackle = unite(arch, segment(p, {-0.42f, 0.28f}, {-0.42f, 0.0f}, 0.09f));
             shackle = unite(shackle, segment(p, {0.42f, 0.28f}, {0.42f, 0.0f}, 0.09f));
             const float hole =
                 unite(circle(p, {0, -0.28f}, 0.15f), box(p, {0, -0.5f}, {0.06f, 0.2f}, 0.04f));
             return cut(unite(body, shackle), hole);
         }},
        {"chest",
         [](Vec2 p) {
             const float lid = box(p, {0, 0.33f}, {0.92f, 0.33f}, 0.25f);
             const float body = box(p, {0, -0.42f}, {0.92f, 0.44f}, 0.08f);
             // Lid and body overlap between y = 0 and 0.02; this slot, 0.035 to each side of y =
             // 0, parts them.
             float d = cut(unite(lid, body), box(p, {0, 0.0f}, {1.0f, 0.035f}));
             for (float x : {-0.55f, 0.55f}) d = cut(d, box(p, {x, 0.0f}, {0.035f, 1.0f}));
             // A larger box is cut out and a smaller one put back in its middle, which leaves a
             // gap of 0.08 around the latch.
             const float latch = box(p, {0, -0.02f}, {0.18f, 0.22f}, 0.06f);
             return unite(cut(d, latch), box(p, {0, -0.02f}, {0.1f, 0.14f}, 0.04f));
         }},
        // The chest in two parts, for a lid that opens: the lid alone (its hinge at the bottom
        // of the cell), and the body with its latch, in the lower part of the cell.
        {"chestlid",
         [](Vec2 p) {
             // The chest's lid moved down by 0.93, with the same half extents and rounding. Change
             // the two together, or the closed and the opening chest no longer match.
             const float lid = box(p, {0, -0.6f}, {0.92f, 0.33f}, 0.25f);
             float d = cut(lid, box(p, {0, -1.0f}, {1.0f, 0.06f}));
             for (float x : {-0.55f, 0.55f}) d = cut(d, box(p, {x, -0.55f}, {0.035f, 1.0f}));
             return d;
         }},
        {"chestbody",
         [](Vec2 p) {
             // Body, grooves and latch repeat the numbers of "chest", without the seam. The latch
             // reaches y = 0.12, above the body's top at 0.02.
             float d = box(p, {0, -0.42f}, {0.92f, 0.44f}, 0.08f);
             for (float x : {-0.55f, 0.55f}) d = cut(d, box(p, {x, -0.42f}, {0.035f, 1.0f}));
             const float latch = box(p, {0, -0.02f}, {0.18f, 0.22f}, 0.06f);
             return unite(cut(d, latch), box(p, {0, -0.02f}, {0.1f, 0.14f}, 0.04f));
         }},
        // Rays of light, for what shines (an opened chest).
        {"burst",
         [](Vec2 p) {
             float d = circle(p, {0, 0}, 0.3f);
             for (int i = 0; i < 12; ++i) {
                 // Turning the point one way is the same as turning the ray the other way, so one
                 // polygon serves for twelve rays. They begin at 0.2, inside the disc of radius
                 // 0.3, and so join it without a gap.
                 const Vec2 q = rotate(p, 30.0f * static_cast<float>(i));
                 d = unite(
                     d,
                     polygon(q, {{-0.04f, 0.2f}, {0.04f, 0.2f}, {0.11f, 0.95f}, {-0.11f, 0.95f}}));
             }
             return d;
         }},
        {"magnet",
         [](Vec2 p) {
             // The half ring covers radii 0.37 to 0.73. The legs have the same span in x and end
             // at y = 0.12, where the arch begins.
             const float arch = std::max(ring(p, {0, 0.12f}, 0.55f, 0.36f), 0.12f - p.y);
             float d = unite(arch, box(p, {-0.55f, -0.38f}, {0.18f, 0.5f}));
             d = unite(d, box(p, {0.55f, -0.38f}, {0.18f, 0.5f}));
             return cut(d, box(p, {0, -0.5f}, {1.0f, 0.045f}));
         }},
        {"snowflake",
         [](Vec2 p) {
             // Larger than the distances that occur in a cell, so the first unite replaces it.
             float d = 1e9f;
             for (int k = 0; k < 6; ++k) {
                 const Vec2 dir = rotate({0.0f, 1.0f}, 60.0f * static_cast<float>(k));
                 d = unite(d, segment(p, {0, 0}, dir * 0.88f, 0.075f));
                 for (float side : {-40.0f, 40.0f}) {
                     d = unite(
                         d, segment(p, dir * 0.48f, dir * 0.48f + rotate(dir, side) * 0.3f, 0.06f));
                 }
             }
             return d;
         }},
        {"coin",
         [](Vec2 p) {
             const float d = cut(circle(p, {0, 0}, 0.95f), ring(p, {0, 0}, 0.76f, 0.07f));
             return cut(d, polygon(p - Vec2(0, -0.03f), starPoints(0.5f, 0.22f)) - 0.02f);
         }},
        {"clock",
         [](Vec2 p) {
             float d = ring(p, {0, 0}, 0.8f, 0.18f);
             d = unite(d, segment(p, {0, 0}, {0, 0.52f}, 0.08f));
             return unite(d, segment(p, {0, 0}, {0.38f, 0}, 0.08f));
         }},
        {"check",
         [](Vec2 p) {
             return unite(segment(p, {-0.65f, 0.05f}, {-0.2f, -0.45f}, 0.15f),
                          segment(p, {-0.2f, -0.45f}, {0.68f, 0.55f}, 0.15f));
         }},
        {"cross",
         [](Vec2 p) {
             return unite(segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.15f),
                          segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.15f));
         }},
        {"pause",
         [](Vec2 p) {
             return unite(box(p, {-0.33f, 0}, {0.17f, 0.72f}, 0.08f),
                          box(p, {0.33f, 0}, {0.17f, 0.72f}, 0.08f));
         }},
        {"play",
         [](Vec2 p) {
             return polygon(p, {{-0.48f, 0.7f}, {-0.48f, -0.7f}, {0.75f, 0.0f}}) - 0.08f;
         }},
        {"gear",
         [](Vec2 p) {
             float d = circle(p, {0, 0}, 0.62f);
             for (int k = 0; k < 8; ++k) {
                 // The point turns by -45 degrees a step, which puts the teeth at +45. Each spans
                 // 0.52 to 0.92 from the centre, so its root lies inside the disc of radius 0.62.
                 d = unite(d, box(rotate(p, -45.0f * static_cast<float>(k)), {0, 0.72f},
                                  {0.15f, 0.2f}, 0.05f));
             }
             return cut(d, circle(p, {0, 0}, 0.26f));
         }},
        {"arrow",
         [](Vec2 p) {
             return unite(box(p, {-0.3f, 0}, {0.5f, 0.16f}, 0.04f),
                          polygon(p, {{0.05f, 0.62f}, {0.05f, -0.62f}, {0.9f, 0.0f}}));
         }},
        // Points right; turned, any way.
        {"chevron",
         [](Vec2 p) {
             return unite(segment(p, {-0.22f, 0.55f}, {0.3f, 0.0f}, 0.17f),
                          segment(p, {0.3f, 0.0f}, {-0.22f, -0.55f}, 0.17f));
         }},
        // A pointing hand, the index finger's tip at the top of the cell.
        {"hand",
         [](Vec2 p) {
             float d = segment(p, {-0.12f, 0.7f}, {-0.12f, -0.1f}, 0.16f);  // index finger
             for (float x : {0.2f, 0.46f, 0.7f})                            // folded fingers
                 d = unite(d, segment(p, {x - 0.02f, 0.12f}, {x, -0.2f}, 0.14f));
             d = unite(d, box(p, {0.26f, -0.45f}, {0.5f, 0.38f}, 0.28f));           // palm
             return unite(d, segment(p, {-0.28f, -0.3f}, {-0.62f, 0.02f}, 0.15f));  // thumb
         }},
    };
    return list;
}

}  // namespace

const std::vector<std::string>& spriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Sprite& s : sprites()) out.emplace_back(s.name);
        return out;
    }();
    return names;
}

// An exact, case-sensitive search. addUiQuad takes -1 as a sign to keep the plain rectangle.
int spriteIndex(std::string_view name) {
    const std::vector<std::string>& names = spriteNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The grid is as near to a square as whole cells allow: 21 sprites give ceil(4.58) = 5 columns and
// (21 + 4) / 5 = 5 rows, or 640 x 640 texels at a cell of 128. Texels start at 0, the value
// farthest outside, so a cell not baked yet holds no shape.
SpriteAtlas emptySpriteAtlas(int cell) {
    const int count = static_cast<int>(sprites().size());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const int rows = (count + columns - 1) / columns;
    SpriteAtlas atlas;
    atlas.cell = cell;
    atlas.width = columns * cell;
    atlas.height = rows * cell;
    atlas.texels.assign(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), 0);
    return atlas;
}

size_t spriteCount() {
    return sprites().size();
}

// Expects an atlas sized by emptySpriteAtlas, and overwrites the cells it bakes, so repeating a
// range does no harm.
void bakeSprites(SpriteAtlas& atlas, size_t first, size_t count) {
    const int cell = atlas.cell;
    if (cell <= 0) return;
    const int columns = atlas.width / cell;
    const float half = static_cast<float>(cell) * 0.5f;
    // Subtracting, and not adding first + count, cannot overflow. With 21 sprites, first = 18 and
    // count = 10 leave 3; a first past the end leaves 0.
    count = first < spriteCount() ? std::min(count, spriteCount() - first) : 0;
    // Each index writes to its own cell, so the steps share no texel and need no lock.
    parallelFor(count, [&](size_t index) {
        const int i = static_cast<int>(first + index);
        const int x0 = (i % columns) * cell, y0 = (i / columns) * cell;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                // Samples at texel centres, with y flipped because rows run downwards. At a cell
                // of 128 the first texel gives x = 0.5 / 64 - 1 = -0.992 and y = 0.992.
                const Vec2 p((static_cast<float>(x) + 0.5f) / half - 1.0f,
                             1.0f - (static_cast<float>(y) + 0.5f) / half);
                // Changes sign to make inside positive, and turns sprite units into texels: half a
                // cell is one unit.
                const float inside = -sprites()[static_cast<size_t>(i)].distance(p) * half;
                // 128 marks the edge. Depths too far to either side saturate at 0 or 255, which
                // also keeps the rounded value within a byte.
                const float v = std::clamp(128.0f + kSdfUnitsPerTexel * inside, 0.0f, 255.0f);
                atlas.texels[static_cast<size_t>(y0 + y) * static_cast<size_t>(atlas.width) +
                             static_cast<size_t>(x0 + x)] = static_cast<uint8_t>(std::lround(v));
            }
        }
    });
}

SpriteAtlas bakeSpriteAtlas(int cell) {
    SpriteAtlas atlas = emptySpriteAtlas(cell);
    bakeSprites(atlas, 0, spriteCount());
    return atlas;
}

// A negative index or an empty atlas gives zeros; the upper end is not checked, so pass an index
// from spriteIndex. With 5 columns of 128 texels, index 7 is column 2, row 1: (0.4, 0.2, 0.6,
// 0.4).
Vec4 spriteUv(const SpriteAtlas& atlas, int index) {
    if (index < 0 || atlas.cell <= 0) return Vec4(0.0f);
    const int columns = atlas.width / atlas.cell;
    const float x = static_cast<float>((index % columns) * atlas.cell);
    const float y = static_cast<float>((index / columns) * atlas.cell);
    const auto c = static_cast<float>(atlas.cell);
    return {x / static_cast<float>(atlas.width), y / static_cast<float>(atlas.height),
            (x + c) / static_cast<float>(atlas.width), (y + c) / static_cast<float>(atlas.height)};
}

}  // namespace th::gfx

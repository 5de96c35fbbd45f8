// What the renderer draws in one frame, as plain data. The game side fills a RenderList each
// frame and hands it to Renderer::draw; nothing here refers to the scene or to OpenGL.
//
// Spaces:
// - 3D: world space (y up, right-handed). Meshes and world text are placed by a model matrix.
// - UI: pixels of the drawable, origin at the bottom-left corner, x right, y up.
// Colours are sRGB in 0..1 with straight (not premultiplied) alpha.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/math.h"
#include "platform/visual/mesh_catalogue.h"

namespace th::gfx {

// Surface patterns in the object's own space, so that piece families differ without colour.
enum class Pattern : uint8_t { Plain, Stripes, Dots, Checker, Rings, Grid };

struct MeshInstance {
    MeshId mesh = kBoxMesh;  // in the MeshCatalogue the renderer draws from
    int variant = 0;         // of a mesh family (a digit), 1..its variants
    Mat4 model{1.0f};
    Vec4 color{1.0f};  // alpha < 1 is drawn blended, after the opaque meshes
    Pattern pattern = Pattern::Plain;
    float emissive = 0.0f;    // 0 lit as usual .. 1 flat colour (flashes, highlights)
    bool castsShadow = true;  // a floor never casts: floors only receive

    bool operator==(const MeshInstance&) const = default;
};

enum class TextAlign : uint8_t { Left, Center, Right };
// Baseline: `position` is on the first line's baseline. Middle: the block of lines is centred
// on `position`, measured on capital height, so digits and capitals sit centred in a button.
enum class TextVAlign : uint8_t { Middle, Baseline };

// A label in the 3D scene. The text lies in the model's x-y plane, reads along +x and faces +z;
// turn +z toward the camera to billboard it. Depth-tested against the meshes.
struct WorldText {
    std::string text;  // UTF-8; '\n' starts a new line
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    float height = 0.5f;  // font size (em) in model units
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    Vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outline = 0.0f;  // outline width as a fraction of `height`, up to about 0.15

    bool operator==(const WorldText&) const = default;
};

// How much of a UiQuad shows when fill < 1.
enum class Fill : uint8_t {
    Horizontal,  // from the left edge
    Vertical,    // from the bottom edge
    Radial,      // clockwise from twelve o'clock around the centre
};

// A rectangle, optionally shaped by a built-in sprite. Sprites are drawn procedurally and tinted
// by `color`: "" (plain; rounded by cornerRadius), "rounded" (corner radius a quarter of the
// shorter side unless cornerRadius is set), "circle", "ring", "diamond", "star", "heart", "lock",
// "chest", "magnet", "snowflake", "coin", "clock", "check", "cross", "pause", "play", "gear",
// "arrow", "hand", "chevron". Unknown names draw the plain rectangle.
struct UiQuad {
    Vec2 min{0.0f}, max{0.0f};
    Vec4 color{1.0f};
    std::string sprite;
    float fill = 1.0f;  // 0..1
    Fill fillDirection = Fill::Horizontal;
    float cornerRadius = 0.0f;  // pixels; for "" and "rounded"
    float rotation = 0.0f;      // degrees counter-clockwise about the centre
    // For "" and "rounded": lighter at the top and darker at the bottom by this share of the
    // colour; an edge this many pixels wide inside the shape; an outline blurred over this many
    // pixels (a drop shadow) instead of one pixel.
    float shade = 0.0f;
    float border = 0.0f;
    Vec4 borderColor{1.0f};
    float softness = 0.0f;

    bool operator==(const UiQuad&) const = default;
};

// The corner radius a "" or "rounded" quad is drawn with, in pixels.
inline float cornerRadiusOf(const UiQuad& q) {
    if (q.sprite == "rounded" && q.cornerRadius <= 0.0f)
        return 0.25f * std::min(q.max.x - q.min.x, q.max.y - q.min.y);
    return q.cornerRadius;
}

struct UiText {
    std::string text;  // UTF-8; '\n' starts a new line
    Vec2 position{0.0f};
    float size = 32.0f;  // font size (em) in pixels
    Vec4 color{1.0f};
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Middle;
    Vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outline = 0.0f;    // pixels, up to about size / 6
    float wrapWidth = 0.0f;  // pixels; > 0 breaks lines between words to fit

    bool operator==(const UiText&) const = default;
};

// UI items are drawn after the 3D scene, in list order, alpha-blended.
using UiItem = std::variant<UiQuad, UiText>;

enum class ParticleBlend : uint8_t {
    Additive,  // adds light: sparks and glows
    Alpha,     // covers what is behind by its alpha: smoke, dust
};

// A camera-facing soft round quad of `size` world units centred on `position`; when `axis` does
// not face the camera, the quad is drawn that much longer along it (a streak).
struct ParticleQuad {
    Vec3 position{0.0f};
    float size = 0.1f;
    Vec4 color{1.0f};
    Vec3 axis{0.0f};
    float unused = 0.0f;  // keeps the record four vec4s, as the GPU reads it

    bool operator==(const ParticleQuad&) const = default;
};

// One effect: a run of `count` quads from `first` in RenderList::particles, drawn with one call.
// Effects are drawn after the meshes, far to near by `center`, depth-tested but not hiding one
// another; the quads of one effect are drawn in list order.
struct ParticleBatch {
    ParticleBlend blend = ParticleBlend::Additive;
    uint32_t first = 0;
    uint32_t count = 0;
    Vec3 center{0.0f};

    bool operator==(const ParticleBatch&) const = default;
};

struct DebugLine {
    Vec3 from{0.0f}, to{0.0f};
    Vec4 color{1.0f};

    bool operator==(const DebugLine&) const = default;
};

struct Camera3D {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 position{0.0f};  // world position, for highlights

    bool operator==(const Camera3D&) const = default;
};

struct RenderList {
    Camera3D camera;
    Vec3 lightDirection{0.45f, -1.0f, -0.1f};  // the way the light travels (need not be unit)
    Vec3 lightColor{0.72f, 0.70f, 0.66f};
    Vec3 ambientColor{0.36f, 0.38f, 0.42f};  // from above; half of it from below
    Vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
    std::vector<MeshInstance> meshes;
    std::vector<WorldText> worldTexts;
    std::vector<ParticleQuad> particles;
    std::vector<ParticleBatch> particleBatches;
    std::vector<UiItem> ui;
    std::vector<DebugLine> debugLines;  // on top of the 3D scene, not depth-tested

    // Equal lists draw equal pictures: a frame equal to the one on screen need not be drawn.
    bool operator==(const RenderList&) const = default;

    void clear() {
        meshes.clear();
        worldTexts.clear();
        particles.clear();
        particleBatches.clear();
        ui.clear();
        debugLines.clear();
    }
};

}  // namespace th::gfx

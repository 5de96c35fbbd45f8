// OpenGL 3.3 core / OpenGL ES 3.0 (WebGL2) backend that draws one RenderList per frame: lit
// meshes with patterns and a shadow map of the directional light, particles, world text, debug
// lines, then the UI in list order.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/font.h"
#include "platform/render/render_list.h"
#include "platform/render/sprites.h"

namespace th::gfx {

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int shadowTriangles = 0;      // of them, those drawn into the shadow maps
    bool shadowMapDrawn = false;  // false when the casters stood still since the last map
};

// The index of the last UI item that covers the whole viewport with opaque colour (a plain
// unrotated rectangle): nothing before it in the list shows, and the renderer draws none of it.
std::optional<size_t> opaqueUiCover(const RenderList& list, int width, int height);

// The framebuffer a list laid out for width x height pixels is drawn into at `pixelScale`
// (clamped to 0.25..1): each side rounded, at least one pixel.
glm::ivec2 framebufferSize(int width, int height, float pixelScale);

// The renderer's start-up work on the CPU, most of its start-up time: the glyph and sprite
// atlases. It needs no OpenGL context, so it can run on another thread while the window opens.
struct RendererAssets {
    Font font;
    SpriteAtlas sprites;
    std::string error;  // why the font could not be loaded; empty when it was
};
RendererAssets bakeRendererAssets();
// For a host that spreads its start over frames: the font from rendererFontFile() (which a
// FontBake bakes in steps), set with the error when it did not load; the sprites come from
// emptySpriteAtlas() and bakeSprites().
const char* rendererFontFile();
void setRendererFont(RendererAssets& assets, Font font);

class Renderer {
  public:
    Renderer();
    ~Renderer();  // calls shutdown(): the context must still be current
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // What init() sets up: everything, or first only the UI pass and its atlases (all a frame
    // under an opaque full-screen panel needs), leaving the 3D passes to finishSetup() or to the
    // first draw that shows the scene. Their programs are most of the setup's time.
    enum class Setup { Complete, UiFirst };

    // Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context. On failure error() says why.
    // Starts afresh when called again, also on a context given back after a loss.
    bool init(int width, int height);  // bakes the assets itself
    bool init(int width, int height, RendererAssets assets, Setup setup = Setup::Complete);
    // Sets up what init() left for later (nothing if it set up everything), or at most `passes`
    // of its passes, for a host that spreads the setup over frames (fullySetUp() tells when all
    // are). On failure, here or in the draw that tried it first, returns false with error() saying
    // why, and the renderer is no longer ready.
    bool finishSetup(int passes = std::numeric_limits<int>::max());
    bool fullySetUp() const;  // ready, with nothing left for later
    void shutdown();
    bool ready() const;

    // The meshes that render lists name by id (the platform's shapes until told otherwise); the
    // geometry is built and uploaded again only when the catalogue's names change.
    void useMeshes(const MeshCatalogue& meshes);

    // Draws into the framebuffer bound at the call (the window's, or an OffscreenTarget) with
    // a viewport of width x height pixels.
    // `pixelScale` < 1 draws into a framebuffer of that fraction of width x height, which the
    // list is still laid out for (a host that lowers its resolution keeps its layout).
    void draw(const RenderList& list, int width, int height, float pixelScale = 1.0f);

    // Smooths the 3D scene's edges with a filter after it is drawn (edge_pass.h): for a target
    // without multisampling. Off at start.
    void setEdgeSmoothing(bool on);
    bool edgeSmoothing() const;

    // The size a UiText of this text and size takes on screen, in pixels.
    Vec2 measureText(std::string_view text, float size, float wrapWidth = 0.0f) const;

    const std::string& error() const;
    const RenderStats& stats() const;  // of the last draw

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace th::gfx

/*
 * Draws one RenderList per frame through the passes that Impl owns. init() sets up the UI pass
 * first, then the scene passes, at once or in later steps; draw() catches up on what is left when
 * a frame shows the scene. A frame either runs the scene passes and then the UI, or, under an
 * opaque panel, clears to the panel's colour and draws the items after it. A failed setup releases
 * the passes and clears ready, which turns later draws into no-ops.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/edge_pass.h"
#include "platform/render/gl.h"
#include "platform/render/line_pass.h"
#include "platform/render/mesh_pass.h"
#include "platform/render/particle_pass.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/ui_pass.h"

namespace th::gfx {

namespace {

// Alpha has factors of its own so that the target's alpha gathers coverage: 0.5 over an opaque 1
// gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75 and leave a saved
// picture partly see-through.
void useStraightAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

std::optional<size_t> opaqueUiCover(const RenderList& list, int width, int height) {
    std::optional<size_t> last;
    for (size_t i = 0; i < list.ui.size(); ++i) {
        const auto* q = std::get_if<UiQuad>(&list.ui[i]);
        // A sprite's shape, round corners, a turn, a partial fill or alpha below 1 can let what is
        // behind show, so such a quad does not count.
        if (!q || !q->sprite.empty() || q->cornerRadius > 0.0f || q->rotation != 0.0f ||
            q->fill < 1.0f || q->color.a < 1.0f)
            continue;
        if (q->min.x <= 0.0f && q->min.y <= 0.0f && q->max.x >= float(width) &&
            q->max.y >= float(height))
            last = i;
    }
    return last;
}

struct Renderer::Impl {
    std::string error;
    RenderStats stats;
    bool ready = false;

    MeshPass meshes;
    ShadowPass shadows;
    ParticlePass particles;
    UiPass ui;
    LinePass lines;
    EdgePass edges;

    static constexpr int kScenePasses = 5;
    int scenePassesReady = 0;  // of kScenePasses, set up in the order of initScenePass()
    bool smoothEdges = false;

    bool initUi(RendererAssets assets) {
        error = assets.error;
        return error.empty() && ui.init(error, std::move(assets.font), std::move(assets.sprites));
    }
    bool initScenePass(int pass) {
        switch (pass) {
            case 0:
                return meshes.init(error);
            case 1:
                return shadows.init(error);
            case 2:
                return particles.init(error);
            case 3:
                return lines.init(error);
            default:
                return edges.init(error);
        }
    }
    // Runs one of the setups, so that GL errors raised before it (deleting the objects of a lost
    // context, a browser's given back) are not taken for its own.
    template <typename Step>
    bool setUp(Step&& step) {
        // glGetError hands back one recorded flag per call, so clearing them takes a loop.
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!step()) return false;
        const GLenum status = glGetError();
        if (status == GL_NO_ERROR) return true;
        error = "OpenGL error " + std::to_string(status) + " while setting up";
        return false;
    }
    // The 3D passes that init() left for later, at most `passes` of them; on failure nothing
    // stays set up.
    bool completeSetup(int passes = kScenePasses) {
        if (!ready) return false;
        // The counter moves on only after a pass succeeds, so calls resume where the last one
        // ended: with 1 pass ready and passes = 2, passes 1 and 2 are set up and the counter stops
        // at 3.
        for (; scenePassesReady < kScenePasses && passes > 0; ++scenePassesReady, --passes) {
            if (!setUp([this] { return initScenePass(scenePassesReady); })) {
                release();
                ready = false;
                return false;
            }
        }
        return true;
    }
    // Also runs when some passes were not set up, as after a failed initUi(), so each pass's
    // release() has to cope with that.
    void release() {
        edges.release();
        lines.release();
        ui.release();
        particles.release();
        shadows.release();
        meshes.release();
    }
    // Shadow map, meshes, particles, world text and debug lines, after clearing `target`.
    void drawScene(const RenderList& list, glm::ivec2 pixels, GLuint target);
};

// The order carries data: prepare() comes before the shadow update, which is handed the meshes,
// and the resulting map, matrix and texel size go into the light that the mesh pass reads.
// `target` has to be bound when the shadow update returns, as the clear follows.
void Renderer::Impl::drawScene(const RenderList& list, glm::ivec2 pixels, GLuint target) {
    meshes.prepare(list);
    MeshPass::Light light;
    light.shadowed = shadows.update(list, meshes, target, stats);
    light.shadowMap = shadows.texture();
    light.viewProj = shadows.lightViewProj();
    // Looking the shadow up a little off the surface keeps lit faces free of acne.
    light.normalOffset = light.shadowed ? shadows.texelSize() * 1.5f : 0.0f;

    glViewport(0, 0, pixels.x, pixels.y);
    glClearColor(list.clearColor.x, list.clearColor.y, list.clearColor.z, list.clearColor.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProj = list.camera.projection * list.camera.view;
    meshes.draw(list, viewProj, light, stats);
    particles.draw(list, viewProj, stats);
    ui.drawWorldText(list, viewProj, stats);
    glDisable(GL_DEPTH_TEST);
    lines.draw(list, viewProj, stats);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

void Renderer::useMeshes(const MeshCatalogue& meshes) {
    impl_->meshes.useMeshes(meshes);
}

Renderer::~Renderer() {
    shutdown();
}

const char* rendererFontFile() {
    return TENHEAP_FONT_FILE;
}

void setRendererFont(RendererAssets& assets, Font font) {
    assets.font = std::move(font);
    if (!assets.font.loaded())
        assets.error = "cannot load the font " + std::string(rendererFontFile());
}

RendererAssets bakeRendererAssets() {
    RendererAssets assets;
    Font font;
    font.load(rendererFontFile());
    setRendererFont(assets, std::move(font));
    assets.sprites = bakeSpriteAtlas();
    return assets;
}

bool Renderer::init(int width, int height) {
    return init(width, height, bakeRendererAssets());
}

bool Renderer::init(int width, int height, RendererAssets assets, Setup setup) {
    Impl& r = *impl_;
    shutdown();
    r.error.clear();
    r.scenePassesReady = 0;
    if (!r.setUp([&] { return r.initUi(std::move(assets)); })) {
        // ready is still false here, so shutdown() would skip the release of a half-built UI pass.
        r.release();
        return false;
    }
    // Must precede completeSetup(), which refuses to work while ready is false.
    r.ready = true;
    if (setup == Setup::Complete && !r.completeSetup()) return false;
    glViewport(0, 0, width, height);
    return true;
}

bool Renderer::finishSetup(int passes) {
    return impl_->completeSetup(std::max(passes, 0));
}

bool Renderer::fullySetUp() const {
    return impl_->ready && impl_->scenePassesReady == Impl::kScenePasses;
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

void Renderer::setEdgeSmoothing(bool on) {
    impl_->smoothEdges = on;
}

bool Renderer::edgeSmoothing() const {
    return impl_->smoothEdges;
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

Vec2 Renderer::measureText(std::string_view text, float size, float wrapWidth) const {
    return impl_->ui.measureText(text, size, wrapWidth);
}

glm::ivec2 framebufferSize(int width, int height, float pixelScale) {
    // 1280 x 720 at 0.5 gives 640 x 360; a scale of 0.1 is raised to 0.25 and gives 320 x 180. A
    // side of 1 at 0.25 rounds to 0, which is lifted to 1.
    const float k = std::clamp(pixelScale, 0.25f, 1.0f);
    return {std::max(1, static_cast<int>(std::lround(width * k))),
            std::max(1, static_cast<int>(std::lround(height * k)))};
}

void Renderer::draw(const RenderList& list, int width, int height, float pixelScale) {
    Impl& r = *impl_;
    r.stats = {};
    if (!r.ready || width <= 0 || height <= 0) return;
    const glm::ivec2 pixels = framebufferSize(width, height, pixelScale);
    // Remembered because the scene may go into the edge pass's framebuffer first and has to end up
    // here.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Depth writes must be on for the clear as well, as glClear obeys the mask.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Under an opaque full-screen panel (the main menu) the 3D scene cannot show, and the panel
    // itself is a clear to its colour: a software rasteriser would spend most of the frame
    // shading those pixels.
    const std::optional<size_t> cover = opaqueUiCover(list, width, height);
    size_t firstUi = 0;
    if (!cover) {
        // After a UiFirst setup the scene passes may get built here; if one fails, the frame ends
        // undrawn and the renderer is no longer ready.
        if (!r.completeSetup()) return;
        const bool smooth = r.smoothEdges && r.edges.begin(pixels.x, pixels.y);
        r.drawScene(list, pixels, smooth ? r.edges.framebuffer() : static_cast<GLuint>(target));
        if (smooth) {
            r.edges.finish(static_cast<GLuint>(target));
            ++r.stats.drawCalls;
        }
    } else {
        const Vec4 c = std::get<UiQuad>(list.ui[*cover]).color;
        glViewport(0, 0, pixels.x, pixels.y);
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        // The clear has stood in for the panel: a cover at index 3 makes the UI start at 4.
        firstUi = *cover + 1;
    }
    useStraightAlphaBlending();
    // The UI gets the list's own size, not the framebuffer's, so a lower pixelScale leaves its
    // layout alone.
    r.ui.drawUi(list, firstUi, width, height, r.stats);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace th::gfx

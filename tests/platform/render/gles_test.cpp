// The renderer on an OpenGL ES 3 context, the API a browser's WebGL2 offers: its shaders compile
// as GLSL ES 3.00 and it draws the picture it draws on desktop OpenGL 3.3. Skips without a
// display or without an ES 3 driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/render/offscreen.h"
#include "platform/render/renderer.h"
#include "tests/platform/render/gl_driver.h"
#include "tests/platform/render/sample_scene.h"

namespace th::gfx {
namespace {

constexpr int kWidth = 360, kHeight = 640;

// A hidden window with a context of one profile, current while it lives.
class Context {
  public:
    explicit Context(bool es) {
        testing::keepDriverLoaded();
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        window_ = SDL_CreateWindow("tenheap gles test", 0, 0, 16, 16,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
    }
    ~Context() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    bool ok() const { return context_ != nullptr; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// The sample scene with every pass in use: meshes and shadows, world text, UI, particles of
// both blends and a debug line.
RenderList everyPass() {
    RenderList list = testing::sampleScene(kWidth, kHeight);
    for (int i = 0; i < 12; ++i) {
        ParticleQuad q;
        q.position = {-1.0f + 0.2f * float(i), 1.2f, 2.0f};
        q.size = 0.35f;
        q.color = {1.0f, 0.6f, 0.2f, 0.8f};
        q.axis = i % 2 ? Vec3(0.0f, 0.3f, 0.0f) : Vec3(0.0f);
        list.particles.push_back(q);
    }
    list.particleBatches.push_back({ParticleBlend::Additive, 0, 6, {-0.5f, 1.2f, 2.0f}});
    list.particleBatches.push_back({ParticleBlend::Alpha, 6, 6, {0.7f, 1.2f, 2.0f}});
    list.debugLines.push_back({{-2.0f, 0.1f, 2.5f}, {2.0f, 0.1f, 2.5f}, {1.0f, 1.0f, 0.0f, 1.0f}});
    return list;
}

struct Picture {
    std::vector<uint8_t> rgba;
    std::string error;  // why there is none
    GlslDialect dialect = GlslDialect::Core330;
    GLenum glError = GL_NO_ERROR;
};

Picture draw(bool es) {
    Picture p;
    Context context(es);
    if (!context.ok()) {
        p.error = std::string("no context: ") + SDL_GetError();
        return p;
    }
    p.dialect = currentDialect();
    Renderer renderer;
    if (!renderer.init(kWidth, kHeight)) {
        p.error = "renderer: " + renderer.error();
        return p;
    }
    renderer.useMeshes(testing::sampleMeshes());
    OffscreenTarget target;
    if (!target.create(kWidth, kHeight, 4)) {
        p.error = "no offscreen target";
        return p;
    }
    target.bind();
    renderer.draw(everyPass(), kWidth, kHeight);
    p.glError = glGetError();
    p.rgba = target.readPixels();
    target.destroy();
    renderer.shutdown();
    return p;
}

TEST(RendererGles, DrawsOnAnEs3ContextAsOnDesktop) {
    const Picture desktop = draw(false);
    if (desktop.rgba.empty()) GTEST_SKIP() << "no display or OpenGL 3.3: " << desktop.error;
    const Picture es = draw(true);
    if (es.error.rfind("no context", 0) == 0) GTEST_SKIP() << "no OpenGL ES 3 driver";
    ASSERT_TRUE(es.error.empty()) << es.error;
    EXPECT_EQ(desktop.dialect, GlslDialect::Core330);
    EXPECT_EQ(es.dialect, GlslDialect::Es300);
    EXPECT_EQ(desktop.glError, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(es.glError, static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(es.rgba.size(), desktop.rgba.size());
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < es.rgba.size(); ++i) {
        const int d = std::abs(int(es.rgba[i]) - int(desktop.rgba[i]));
        worst = std::max(worst, d);
        differing += d > 3 ? 1 : 0;
    }
    // The same rasteriser under both APIs: at most rounding apart, on a few edge pixels.
    EXPECT_LT(differing, es.rgba.size() / 1000) << "worst channel difference " << worst;
}

}  // namespace
}  // namespace th::gfx

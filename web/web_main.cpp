// The game in a browser page: the World's frame loop on the browser's animation frames, drawn by
// the renderer into the page's WebGL2 canvas (at most two pixels per CSS pixel, fewer while the
// drawing takes longer than a frame; a frame that would show nothing new is not drawn), with the
// canvas's touches and mouse as the player's input. Progress lives in an IndexedDB-backed folder,
// read back before the store opens and written back after each commit and whenever the page is
// hidden or left.
//
// For tests and tools the page exports tenheap_request(line): the automation driver's JSON
// requests (docs/driver.md), answered between two frames. Placements are told on the console.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/presenter.h"
#include "game/game_world.h"
#include "platform/driver/driver.h"
#include "platform/web/persistent_folder.h"
#include "platform/web/render_scale.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_vibration.h"
#include "platform/window/redraw_gate.h"
#include "platform/world/frame_clock.h"
#include "web/placement_log.h"

namespace th {

namespace {

constexpr const char* kSaveFolder = "/save";
constexpr const char* kScene = "/assets/scenes/game.json";
// Of the atlases' bakes in a frame: some 10 ms on a phone.
constexpr size_t kGlyphsPerStep = 24;
constexpr size_t kSpritesPerStep = 4;

// JavaScript: clang-format would change its operators.
// clang-format off
// The page's ?seed=N, else 1 as on the desktop.
EM_JS(double, th_page_seed, (), {
    const text = new URLSearchParams(location.search).get("seed");
    const n = text == null ? NaN : Number(text);
    return Number.isSafeInteger(n) && n >= 0 ? n : 1;
});

// The page hides its loading text and learns when the game could first be seen.
EM_JS(void, th_page_first_frame, (double ms), {
    Module.firstFrameMs = ms;
    if (Module.onFirstFrame) Module.onFirstFrame(ms);
});

EM_JS(void, th_page_failed, (const char* text), {
    if (Module.onFailure) Module.onFailure(UTF8ToString(text));
});

// What the page shows over the game while it cannot be played; empty: nothing.
EM_JS(void, th_page_notice, (const char* text), {
    if (Module.onNotice) Module.onNotice(UTF8ToString(text));
});

// Frames drawn, for measuring (an unchanged frame is not drawn).
EM_JS(void, th_page_drawn, (), {
    Module.thDrawn = (Module.thDrawn || 0) + 1;
});
// clang-format on

class WebApp {
  public:
    WebApp() : folder_(kSaveFolder), canvas_("#canvas") {}

    bool open() {
        if (!canvas_.open()) return fail(canvas_.error());
        canvas_.onHidden([this] { suspend(); });
        canvas_.onContext([this](bool restored) { contextChanged(restored); });
        return true;
    }

    // One animation frame; until the game has started, one step of its start.
    void tick() {
        if (failed_) return;
        if (!started_) {
            startStep();
            return;
        }
        const double start = emscripten_get_now() / 1000.0;
        events_.clear();
        canvas_.poll(start, events_);
        clock_.observe(events_);
        for (InputEvent& e : events_) {
            if (e.kind == InputEvent::Kind::Resize) world_->setScreenSize(Vec2(e.width, e.height));
            world_->input().push(std::move(e));
        }
        // Suspended in the background: a timer-paced loop keeps calling until the return.
        if (!clock_.runs()) return;
        world_->frame(clock_.delta(start));
        afterFrame();
        if (clock_.background()) return;
        const bool drew = draw();
        // Drawing that takes longer than the frame lowers the resolution, and raises it back.
        if (drew && scale_.drawn(clock_.interval(), drewLast_, every_ / 60.0, start)) {
            canvas_.setRenderScale(scale_.scale());
            contentsLost_ = true;
            std::printf("tenheap: drawn at %.0f%% of the resolution\n", scale_.scale() * 100.0);
        }
        drewLast_ = drew;
        // From the frame after the first, so that the browser shows that one before the 3D
        // passes compile; one pass a frame (the menu covers the scene meanwhile).
        if (drawn_ && !presenter_.renderer().fullySetUp() && !presenter_.renderer().finishSetup(1))
            fail("the renderer cannot start: " + presenter_.renderer().error());
        if (!drawn_) {
            drawn_ = true;
            const double ms = emscripten_get_now();
            std::printf("tenheap: first frame at %.0f ms after the page started loading\n", ms);
            th_page_first_frame(ms);
        }
        pace(world_->frameRate());
    }

    std::string request(const char* line) {
        if (!driver_)
            return failed_ ? R"({"error":"the game did not start"})"
                           : R"({"error":"the game is still loading"})";
        std::string answer = driver_->serve(line ? line : "");
        storeCommitted();  // a request may have written the store
        return answer;
    }

  private:
    bool fail(const std::string& why) {
        failed_ = true;
        std::fprintf(stderr, "tenheap: %s\n", why.c_str());
        th_page_failed(why.c_str());
        return false;
    }

    // The start's CPU work in steps of an animation frame each (the save folder read back, the
    // world and its store, the scene, the font's atlas a few glyphs at a time, the sprites', the
    // UI pass, the world's sound and the driver), so that the page stays responsive between them
    // and the loading bar keeps being drawn; the first frame comes in the next one.
    void startStep() {
        switch (startSteps_++) {
            case 0:
                if (!folder_.ready()) {
                    startSteps_ = 0;
                } else {
                    makeWorld();
                }
                return;
            case 1:
                if (!loadGameScene(*world_, setup_)) {
                    world_.reset();
                    fail("the scene " + std::string(kScene) + " cannot be loaded");
                }
                return;
            case 2:
                fontBake_.begin(gfx::rendererFontFile());
                [[fallthrough]];
            case 3:
                if (!fontBake_.step(kGlyphsPerStep)) startSteps_ = 3;  // more in the next frame
                return;
            case 4:
                gfx::setRendererFont(assets_, fontBake_.finish());
                assets_.sprites = gfx::emptySpriteAtlas();
                [[fallthrough]];
            case 5:
                gfx::bakeSprites(assets_.sprites, spritesBaked_, kSpritesPerStep);
                spritesBaked_ += kSpritesPerStep;
                if (spritesBaked_ < gfx::spriteCount()) startSteps_ = 5;  // more in the next frame
                return;
            case 6:
                initRenderer();
                return;
            default:
                started_ = start();
                return;
        }
    }

    void makeWorld() {
        setup_.world.seed = static_cast<uint64_t>(th_page_seed());
        setup_.scene = kScene;
        setup_.prepare = [this](World& world) {
            Log& log = world.log();
            log.echoWarnings = true;
            world.setCalendar(std::make_unique<SystemCalendar>());
            // A folder the browser does not keep, or one another tab writes: the store reads what
            // is there and keeps this visit's changes in memory, and says so (banner and `info`).
            world.setStore(std::make_unique<SettingsStore>(
                SettingsStore::open(folder_.path(), log, folder_.problem())));
        };
        world_ = makeEmptyGameWorld(setup_);
    }

    void initRenderer() {
        const glm::ivec2 size = canvas_.size();
        // The 3D passes wait until after the first frame, which the main menu covers.
        if (!presenter_.renderer().init(size.x, size.y, std::move(assets_),
                                        gfx::Renderer::Setup::UiFirst)) {
            world_.reset();
            fail("the renderer cannot start: " + presenter_.renderer().error());
            return;
        }
        // A software rasteriser gets no multisampling (too slow): the edge filter instead.
        presenter_.renderer().setEdgeSmoothing(canvas_.software());
    }

    // The world's devices (sound, vibration) and the driver.
    bool start() {
        const glm::ivec2 size = canvas_.size();
        world_->setScreenSize(Vec2(size));
        world_->setHaptics(std::make_unique<CalmHaptics>(std::make_unique<WebVibration>(),
                                                         [this] { return world_->time().time; }));
        auto audio = std::make_unique<WebAudio>(world_->soundCatalogue());
        world_->setMusic(audio->music());
        world_->setSounds(std::move(audio));
        // A page cannot read the display's rate; animation frames most often come at 60 Hz.
        world_->frameRate().refreshRate = 60;
        presenter_.showDebugLines(false);
        DriverHooks hooks;
        hooks.screenshot = [](const std::filesystem::path&) -> std::string {
            return "the page writes no files: take the screenshot with the browser";
        };
        driver_ = std::make_unique<Driver>(*world_, hooks);
        commits_ = world_->store().commits();
        const std::string said = "web: " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                 " pixels, device pixel ratio " +
                                 std::to_string(emscripten_get_device_pixel_ratio()) +
                                 " drawn at " + std::to_string(canvas_.pixelRatio()) +
                                 (canvas_.software() ? ", the edge filter" : ", multisampling") +
                                 ", WebGL renderer \"" + canvas_.renderer() + "\"";
        world_->log()(said);
        std::printf("tenheap: %s\n", said.c_str());
        return true;
    }

    void afterFrame() {
        for (const std::string& line : placements_.update(*world_))
            std::printf("tenheap: %s\n", line.c_str());
        storeCommitted();
    }

    // Every commit reaches IndexedDB; the store commits only on a change, so this is rare.
    void storeCommitted() {
        if (world_->store().commits() == commits_) return;
        commits_ = world_->store().commits();
        folder_.flush();
    }

    // A frame that shows what the canvas shows already is not drawn (the canvas keeps it).
    bool draw() {
        const glm::ivec2 size = canvas_.size();
        presenter_.build(*world_, size);
        if (!gate_.needsDraw(presenter_.list(), size, std::exchange(contentsLost_, false)))
            return false;
        presenter_.draw(size, scale_.scale());
        th_page_drawn();
        return true;
    }

    // A phone's browser may take the GL context away (memory pressure, a long time in the
    // background). Nothing of the level can then be seen, so its time stands still and the page
    // says why; when the context is back the renderer starts afresh and play goes on.
    void contextChanged(bool restored) {
        std::printf("tenheap: the WebGL context was %s\n", restored ? "restored" : "lost");
        clock_.hold(!restored);
        th_page_notice(restored ? ""
                                : "The browser has taken the game's graphics away for a moment. "
                                  "The game waits and goes on as soon as they are back.");
        if (!restored || !started_) return;
        contentsLost_ = true;
        const glm::ivec2 size = canvas_.size();
        if (!presenter_.renderer().init(size.x, size.y))
            fail("the renderer cannot start again: " + presenter_.renderer().error());
    }

    // The page is hidden or being left: the components hear it in one more frame (the level
    // pauses), and the folder is written back while the page still runs.
    void suspend() {
        tick();
        if (!world_) return;
        // The journal first: the write that starts after it drops it once it lands.
        folder_.journal();
        folder_.flush();
    }

    // Animation frames only (a timer's frames are not in step with the display): vSyncCount n is
    // every n-th of them; a target frame rate the nearest whole fraction of the refresh rate.
    void pace(const FrameRate& rate) {
        const int refresh = rate.refreshRate > 0 ? rate.refreshRate : 60;
        const long every = rate.vSyncCount > 0 ? rate.vSyncCount
                           : rate.targetFrameRate > 0
                               ? std::lround(static_cast<double>(refresh) / rate.targetFrameRate)
                               : 1;
        const int n = static_cast<int>(std::clamp(every, 1L, 4L));
        if (n == every_) return;
        every_ = n;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, n);
    }

    PersistentFolder folder_;
    WebCanvas canvas_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Driver> driver_;
    Presenter presenter_;
    FrameClock clock_;
    PlacementLog placements_;
    std::vector<InputEvent> events_;
    uint64_t commits_ = 0;
    RedrawGate gate_;
    RenderScale scale_;
    GameWorldSetup setup_;  // made over the start's steps
    gfx::FontBake fontBake_;
    gfx::RendererAssets assets_;  // baked over the start's steps
    int startSteps_ = 0;
    size_t spritesBaked_ = 0;
    bool started_ = false;
    bool contentsLost_ = false, drewLast_ = false, drawn_ = false, failed_ = false;
    int every_ = 1;  // animation frames per game frame
};

// The page's one game: the browser's callbacks and the exported request function reach it here.
WebApp* theApp = nullptr;

void frame(void* app) {
    static_cast<WebApp*>(app)->tick();
}

}  // namespace

}  // namespace th

extern "C" EMSCRIPTEN_KEEPALIVE const char* tenheap_request(const char* line) {
    static std::string answer;
    answer = th::theApp ? th::theApp->request(line) : R"({"error":"the game is not running"})";
    return answer.c_str();
}

int main() {
    // Lives as long as the page: the main loop below never returns to tear it down.
    auto* app = new th::WebApp();
    if (!app->open()) return 1;
    th::theApp = app;
    emscripten_set_main_loop_arg(th::frame, app, 0, false);
    return 0;
}

// The game in a browser page: the World's frame loop on the browser's animation frames, drawn by
// the renderer into the page's WebGL2 canvas, with the canvas's touches and mouse as the player's
// input. Progress lives in an IndexedDB-backed folder, read back before the store opens and
// written back after each commit and whenever the page is hidden or left.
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
#include <vector>

#include "apps/warning_banner.h"
#include "game/game_types.h"
#include "platform/driver/driver.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/web/persistent_folder.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_vibration.h"
#include "web/placement_log.h"

namespace th {

namespace {

constexpr double kNominalDelta = 1.0 / 60.0;
// A longer delta is a gap (a stall, a tab that was hidden): the frame after it advances by one
// nominal frame instead, so that nothing jumps.
constexpr double kMaxGap = 0.25;
constexpr const char* kSaveFolder = "/save";
constexpr const char* kScene = TENHEAP_ASSETS_DIR "/scenes/game.json";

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

    // One animation frame; until the save folder is read back, only waits.
    void tick() {
        if (failed_) return;
        if (!world_ && (!folder_.ready() || !start())) return;
        const double start = emscripten_get_now() / 1000.0;
        events_.clear();
        canvas_.poll(start, events_);
        bool entering = false;
        for (InputEvent& e : events_) {
            using K = InputEvent::Kind;
            if (e.kind == K::Background) background_ = entering = true;
            if (e.kind == K::Foreground) background_ = false;
            if (e.kind == K::Background || e.kind == K::Foreground) gap_ = true;
            if (e.kind == K::Resize) world_->setScreenSize(Vec2(e.width, e.height));
            world_->input().push(std::move(e));
        }
        // In the background the game is suspended, as a phone suspends it: one frame tells the
        // components, then nothing runs until the return (a timer-paced loop keeps calling).
        if (background_ && !entering) return;
        const double raw = start - last_;
        last_ = start;
        const double delta = gap_ || raw > kMaxGap || raw <= 0.0 ? kNominalDelta : raw;
        gap_ = false;
        world_->frame(static_cast<float>(delta));
        afterFrame();
        if (background_ || contextLost_) return;
        draw();
        if (!drawn_) {
            drawn_ = true;
            const double ms = emscripten_get_now();
            std::printf("tenheap: first frame at %.0f ms after the page started loading\n", ms);
            th_page_first_frame(ms);
            if (!renderer_.finishSetup()) fail("the renderer cannot start: " + renderer_.error());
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

    bool start() {
        WorldOptions wo;
        wo.seed = static_cast<uint64_t>(th_page_seed());
        world_ = std::make_unique<World>(wo);
        world_->setCalendar(std::make_unique<SystemCalendar>());
        Log& log = world_->log();
        log.echoWarnings = true;
        registerGameTypes(world_->types());
        if (const std::string problem = folder_.problem(); !problem.empty())
            log.warn("web: progress is kept for this visit only: " + problem,
                     "Progress is not saved: " + problem);
        world_->setStore(std::make_unique<SettingsStore>(SettingsStore::open(folder_.path(), log)));
        if (!loadScene(*world_, kScene)) {
            for (const std::string& line : log.since(0)) std::fprintf(stderr, "%s\n", line.c_str());
            world_.reset();
            return fail("the scene " + std::string(kScene) + " cannot be loaded");
        }
        const glm::ivec2 size = canvas_.size();
        // The 3D passes wait until after the first frame, which the main menu covers.
        if (!renderer_.init(size.x, size.y, gfx::bakeRendererAssets(),
                            gfx::Renderer::Setup::UiFirst)) {
            world_.reset();
            return fail("the renderer cannot start: " + renderer_.error());
        }
        world_->setScreenSize(Vec2(size));
        hitTester_ = std::make_unique<UiHitTester>(*world_);
        world_->setPointerBlocker(hitTester_.get());
        world_->setHaptics(std::make_unique<CalmHaptics>(std::make_unique<WebVibration>(),
                                                         [this] { return world_->time().time; }));
        world_->setSounds(std::make_unique<WebAudio>());
        // A page cannot read the display's rate; animation frames most often come at 60 Hz.
        world_->frameRate().refreshRate = 60;
        sceneRenderer_.showDebugLines = false;
        DriverHooks hooks;
        hooks.screenshot = [](const std::filesystem::path&) -> std::string {
            return "the page writes no files: take the screenshot with the browser";
        };
        driver_ = std::make_unique<Driver>(*world_, hooks);
        commits_ = world_->store().commits();
        last_ = emscripten_get_now() / 1000.0;
        const std::string said = "web: " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                 " pixels, device pixel ratio " +
                                 std::to_string(emscripten_get_device_pixel_ratio()) +
                                 (canvas_.software() ? ", no multisampling" : ", multisampling") +
                                 ", WebGL renderer \"" + canvas_.renderer() + "\"";
        log(said);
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

    void draw() {
        const glm::ivec2 size = canvas_.size();
        sceneRenderer_.build(*world_, list_);
        banner_.update(*world_);
        banner_.draw(list_, Vec2(size));
        renderer_.draw(list_, size.x, size.y);
    }

    // A phone's browser may take the GL context away (memory pressure, a long time in the
    // background); the game plays on undrawn until it is back, then the renderer starts afresh.
    void contextChanged(bool restored) {
        contextLost_ = !restored;
        std::printf("tenheap: the WebGL context was %s\n", restored ? "restored" : "lost");
        if (!restored || !world_) return;
        const glm::ivec2 size = canvas_.size();
        if (!renderer_.init(size.x, size.y))
            fail("the renderer cannot start again: " + renderer_.error());
    }

    // The page is hidden or being left: the components hear it in one more frame (the level
    // pauses), and the folder is written back while the page still runs.
    void suspend() {
        tick();
        if (world_) folder_.flush();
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
    std::unique_ptr<UiHitTester> hitTester_;
    std::unique_ptr<Driver> driver_;
    gfx::Renderer renderer_;
    SceneRenderer sceneRenderer_;
    gfx::RenderList list_;
    WarningBanner banner_;
    PlacementLog placements_;
    std::vector<InputEvent> events_;
    uint64_t commits_ = 0;
    double last_ = 0.0;
    bool gap_ = true, background_ = false, contextLost_ = false, drawn_ = false, failed_ = false;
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

// The window mode: the World's frame loop on real time in an SDL window, drawn by the OpenGL
// renderer, with the window's events as the player's input.
//
// With --screenshot the window is hidden and each frame is drawn into an offscreen target of the
// window's size; frames then advance by a fixed 1/60 s, so that the picture does not depend on
// the machine's speed.
#include "platform/render/gl.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/app.h"
#include "apps/frame_timings.h"
#include "apps/presenter.h"
#include "apps/session_record.h"
#include "platform/core/cpu_time.h"
#include "platform/render/offscreen.h"
#include "platform/window/redraw_gate.h"
#include "platform/window/rumble.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_startup.h"
#include "platform/window/window.h"
#include "platform/world/frame_clock.h"

namespace th {

namespace {

constexpr int kFallbackRefreshRate = 60;
// While in the background the loop only waits for the return.
constexpr auto kBackgroundPoll = std::chrono::milliseconds(50);

// Applies FrameRate: vSyncCount > 0 syncs the swap to every n-th refresh; otherwise the loop waits
// out the period of targetFrameRate (none for -1: as fast as it goes). When the driver refuses
// the swap interval, the wait stands in for it. A frame that was not swapped (nothing new to
// show) always waits out a frame's period, and an event ends that wait early.
class FramePacer {
  public:
    explicit FramePacer(Window& window) : window_(window) {}

    void apply(const FrameRate& rate) {
        const int vsync = std::clamp(rate.vSyncCount, 0, 4);
        if (vsync != interval_) {
            interval_ = vsync;
            swapWorks_ = window_.setSwapInterval(vsync);
        }
        const int refresh = rate.refreshRate > 0 ? rate.refreshRate : kFallbackRefreshRate;
        if (vsync > 0) {
            framePeriod_ = static_cast<double>(vsync) / refresh;
            period_ = swapWorks_ ? 0.0 : framePeriod_;
        } else {
            period_ = rate.targetFrameRate > 0 ? 1.0 / rate.targetFrameRate : 0.0;
            framePeriod_ = period_ > 0.0 ? period_ : 1.0 / refresh;
        }
    }

    // Waits until the next frame is due.
    void wait(RealClock& clock, bool swapped) {
        const double period = swapped ? period_ : framePeriod_;
        if (period <= 0.0) return;
        const double now = clock.now();
        next_ = std::max(next_ + period, now - period);  // a late frame does not rush the next ones
        if (next_ <= now) return;
        if (swapped)
            std::this_thread::sleep_for(std::chrono::duration<double>(next_ - now));
        else
            window_.waitForEvent(next_ - now);
    }

  private:
    Window& window_;
    int interval_ = INT_MIN;
    bool swapWorks_ = false;
    double period_ = 0.0;       // of the wait after a swapped frame
    double framePeriod_ = 0.0;  // of a frame, however it is paced
    double next_ = 0.0;
};

// Mesa's llvmpipe and softpipe, or any driver that says it renders in software.
bool softwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string r = name ? name : "";
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("software") != std::string::npos;
}

// What the window mode waits for while its window opens: the world, then the player's devices
// (the sound device and the rumble), which open only for a world that loaded.
struct Loaded {
    std::unique_ptr<World> world;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<SdlRumble> rumble;
};

}  // namespace

int runWindow(const AppOptions& options, SessionRecorder* recorder, std::unique_ptr<World>& made) {
    const bool screenshot = !options.screenshot.empty();
    // First, while this is the process's only thread: what SDL forks as it starts must not be
    // forked beside the threads below.
    std::optional<SdlStartup> sdl;
    if (displayAvailable()) sdl.emplace(!screenshot);
    // The scene loads on its own thread while the window, its context and the renderer open:
    // nothing here touches the world until it is taken from `loaded` (or `loading`).
    std::future<std::unique_ptr<World>> loading =
        std::async(std::launch::async, makeWorld, std::cref(options));

    Window window;
    glm::ivec2 size(kWindowWidth, kWindowHeight);
    Presenter presenter;
    gfx::Renderer& renderer = presenter.renderer();
    gfx::OffscreenTarget target;
    int targetSamples = 4;
    // Made again at each new size; without it (refused, or a software renderer) frames go
    // straight to the window.
    gfx::OffscreenTarget smooth;
    bool smoothEdges = false;
    // Without multisampling (refused, or too slow on a software rasteriser) the renderer smooths
    // the 3D scene's edges with its filter instead; a screenshot's target is multisampled.
    const auto makeSmooth = [&] {
        if (smoothEdges) smooth.create(size.x, size.y, 4);
        renderer.setEdgeSmoothing(!screenshot && smooth.width() == 0);
    };
    std::future<Loaded> loaded;
    // The exit status and message of a failure to open, reported only once the scene has loaded:
    // a scene that cannot be loaded is told first, and alone, as without a window.
    const auto open = [&]() -> std::pair<int, std::string> {
        if (!displayAvailable())
            return {2, screenshot ? "tenheap: --screenshot needs a display to render with "
                                    "OpenGL (neither DISPLAY nor WAYLAND_DISPLAY is set); run it "
                                    "under xvfb-run"
                                  : "tenheap: --window needs a display (neither DISPLAY nor "
                                    "WAYLAND_DISPLAY is set)"};
        if (!sdl->videoError().empty())
            return {1, "tenheap: cannot open the window: " + sdl->videoError()};
        // The atlases bake on other threads while the window and its context open.
        std::future<gfx::RendererAssets> assets =
            std::async(std::launch::async, gfx::bakeRendererAssets);
        // The window itself is never multisampled: a software renderer takes about half as long
        // again per frame with it, so only a hardware one draws into a multisampled target that
        // is resolved into the window (a screenshot keeps its smooth edges either way). Asking
        // for it this way needs no second context to learn which renderer it is. It stays hidden
        // until the world is there, so that a scene that cannot be loaded opens none.
        if (!window.open("tenheap", kWindowWidth, kWindowHeight, true, true, 0))
            return {1, "tenheap: cannot open the window: " + window.error()};
        if (!screenshot) size = window.drawableSize();
        // From here until `loaded` is taken this thread makes no SDL call: the devices open on
        // another one meanwhile.
        loaded = std::async(std::launch::async, [&loading, screenshot] {
            Loaded l{loading.get(), nullptr, nullptr};
            if (l.world && !screenshot) {
                l.audio = std::make_unique<SdlAudio>();
                l.rumble = std::make_unique<SdlRumble>();
            }
            return l;
        });
        // On screen, the 3D passes wait until after the first frame, which the main menu covers.
        const auto setup =
            screenshot ? gfx::Renderer::Setup::Complete : gfx::Renderer::Setup::UiFirst;
        if (!renderer.init(size.x, size.y, assets.get(), setup))
            return {1, "tenheap: the renderer cannot start: " + renderer.error()};
        if (screenshot && !target.create(size.x, size.y, targetSamples) &&
            !target.create(size.x, size.y, targetSamples = 0))
            return {1, "tenheap: cannot create an offscreen framebuffer of " +
                           std::to_string(size.x) + "x" + std::to_string(size.y)};
        smoothEdges = !screenshot && !softwareRenderer();
        makeSmooth();
        return {0, ""};
    };
    const auto [openStatus, openError] = open();
    Loaded opened = loaded.valid() ? loaded.get() : Loaded{loading.get(), nullptr, nullptr};
    made = std::move(opened.world);
    if (!made) return 1;  // makeWorld has printed why
    if (openStatus != 0) {
        std::fprintf(stderr, "%s\n", openError.c_str());
        return openStatus;
    }
    World& world = *made;
    if (opened.audio && !opened.audio->available())
        std::fprintf(stderr, "tenheap: no sound device; the game runs silent\n");
    // The player's own days; a recorded session keeps the fixed day that its replay has too.
    if (options.record.empty()) world.setCalendar(std::make_unique<SystemCalendar>());

    std::optional<ScriptedInput> script;
    if (!options.script.empty()) {
        script = ScriptedInput::load(options.script, world.log());
        if (!script) {
            if (!options.verbose)
                std::fprintf(stderr, "%s\n",
                             world.log().since(world.log().cursor() - 1).back().c_str());
            return 2;
        }
        world.input().setSource(&*script);
    }
    if (!screenshot) window.show();

    if (!screenshot) {
        world.setHaptics(std::make_unique<CalmHaptics>(std::move(opened.rumble),
                                                       [&world] { return world.time().time; }));
        if (opened.audio) world.setMusic(opened.audio->music());
        world.setSounds(std::move(opened.audio));
    }
    world.setScreenSize(Vec2(size));
    world.frameRate().refreshRate = window.refreshRate();
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    world.log()("window: " + std::to_string(size.x) + "x" + std::to_string(size.y) + " pixels, " +
                std::to_string(screenshot           ? targetSamples
                               : smooth.width() > 0 ? 4
                                                    : 0) +
                "x multisampling" + (renderer.edgeSmoothing() ? " and the edge filter" : "") +
                ", refresh rate " + std::to_string(world.frameRate().refreshRate) +
                " Hz, OpenGL renderer \"" + (glRenderer ? glRenderer : "?") + "\"");

    presenter.showDebugLines(options.verbose);
    FramePacer pacer(window);
    RedrawGate gate;
    FrameTimings timings;
    if (recorder) recorder->begin(world, options, "window");
    RealClock clock;
    FrameClock frameClock(screenshot);
    std::vector<InputEvent> events;
    // Without a limit, a screenshot is of the first frame.
    const int frames =
        options.frames >= 0 ? options.frames : (screenshot && options.seconds < 0 ? 1 : -1);
    bool quit = false, drawn = false;
    int status = 0;
    double lastProcessCpu = processCpuSeconds();

    for (int ran = 0; !quit && !world.input().quitRequested();) {
        if (frames >= 0 && ran >= frames) break;
        if (options.seconds >= 0 && world.time().time >= options.seconds - 1e-9) break;

        events.clear();
        window.poll(clock.now(), events);
        frameClock.observe(events);
        for (InputEvent& e : events) {
            using K = InputEvent::Kind;
            if (e.kind == K::Quit) quit = true;
            if (e.kind == K::Resize && !screenshot && e.width > 0 && e.height > 0 &&
                glm::ivec2(e.width, e.height) != size) {
                size = {e.width, e.height};
                makeSmooth();
            }
            world.input().push(std::move(e));
        }
        // Suspended in the background (onApplicationPause has been told): only wait for the return.
        if (!frameClock.runs() && !quit) {
            std::this_thread::sleep_for(kBackgroundPoll);
            continue;
        }

        const double start = clock.now();
        const float delta = frameClock.delta(start);

        FrameSample sample;
        sample.interval = frameClock.interval();
        const double processCpu = processCpuSeconds();
        sample.process = processCpu - lastProcessCpu;
        lastProcessCpu = processCpu;
        double cpu = threadCpuSeconds();
        world.frame(delta);
        if (recorder) recorder->frame(world);
        ++ran;
        const double afterUpdate = threadCpuSeconds();
        sample.update = afterUpdate - cpu;
        if (frameClock.background()) continue;

        presenter.build(world, size);
        cpu = threadCpuSeconds();
        sample.list = cpu - afterUpdate;
        sample.drawn =
            screenshot || gate.needsDraw(presenter.list(), size, window.takeContentsLost());
        if (sample.drawn) {
            if (screenshot) {
                target.bind();
            } else if (smooth.width() > 0) {
                smooth.bind();
            } else {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            }
            presenter.draw(size);
            if (!screenshot && smooth.width() > 0) smooth.blitTo(0);
            sample.draw = threadCpuSeconds() - cpu;
            if (screenshot) {
                glFinish();
            } else {
                window.swap();
                timings.firstSwap();
            }
            sample.frame = clock.now() - start;
            // What the first frame did not need, before a later one does.
            if (!drawn && !renderer.finishSetup()) {
                std::fprintf(stderr, "tenheap: the renderer cannot start: %s\n",
                             renderer.error().c_str());
                status = 1;
                break;
            }
            drawn = true;
        }
        if (options.timings) timings.add(sample);

        pacer.apply(world.frameRate());
        if (!screenshot) pacer.wait(clock, sample.drawn);
    }

    if (screenshot && status == 0) {
        if (!drawn) {  // --frames 0: the scene as loaded
            presenter.build(world, size);
            target.bind();
            presenter.draw(size);
        }
        const std::vector<uint8_t> pixels = target.readPixels();
        if (gfx::writePng(options.screenshot.string(), target.width(), target.height(), pixels)) {
            std::fprintf(stderr, "tenheap: wrote %s (%dx%d, frame %llu)\n",
                         options.screenshot.c_str(), target.width(), target.height(),
                         static_cast<unsigned long long>(world.time().frameCount));
        } else {
            std::fprintf(stderr, "tenheap: cannot write the screenshot %s\n",
                         options.screenshot.c_str());
            status = 1;
        }
    }
    if (options.timings) {
        if (!screenshot) timings.measureBareFrame(window, clock);
        timings.print(size,
                      screenshot           ? targetSamples
                      : smooth.width() > 0 ? 4
                                           : 0,
                      renderer.edgeSmoothing(), renderer.stats(), presenter.list());
    }

    // The world outlives this function: it must not keep the devices.
    world.setHaptics(std::make_unique<NullHaptics>());
    world.setSounds(std::make_unique<NullSounds>());
    world.setMusic(std::make_unique<MusicPlayer>());
    world.input().setSource(nullptr);
    target.destroy();
    smooth.destroy();
    renderer.shutdown();
    return status;
}

}  // namespace th

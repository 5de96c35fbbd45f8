// The window mode: the World's frame loop on real time in an SDL window, drawn by the OpenGL
// renderer, with the window's events as the player's input.
//
// With --screenshot the window is hidden and each frame is drawn into an offscreen target of the
// window's size; frames then advance by a fixed 1/60 s, so that the picture does not depend on
// the machine's speed.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "platform/render/gl.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/app.h"
#include "apps/presenter.h"
#include "apps/session_record.h"
#include "apps/stop_signal.h"
#include "platform/core/cpu_time.h"
#include "platform/driver/driver.h"
#include "platform/render/offscreen.h"
#include "platform/window/redraw_gate.h"
#include "platform/window/rumble.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_startup.h"
#include "platform/window/window.h"
#include "platform/world/frame_clock.h"

namespace th {

namespace {

constexpr int kWidth = 720, kHeight = 1280;
constexpr int kFallbackRefreshRate = 60;
// While in the background the loop only waits for the return.
constexpr auto kBackgroundPoll = std::chrono::milliseconds(50);
// Statistics skip the first frames, which pay for shader compilation and first uploads.
constexpr size_t kWarmUpFrames = 5;

// Seconds since the process started (to within the kernel's clock tick), or -1 when unknown.
double secondsSinceProcessStart() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    std::array<char, 1024> buffer{};
    const size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, f);
    std::fclose(f);
    // The start time is field 22; the fields after the command name, which ends at the last
    // ')', begin with field 3.
    const std::string stat(buffer.data(), n);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    unsigned long long start = 0;
    int field = 3;
    for (size_t at = close + 2; field <= 22 && at < stat.size(); ++field) {
        const size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 22) start = std::strtoull(stat.substr(at, end - at).c_str(), nullptr, 10);
        at = end + 1;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (start == 0 || ticks <= 0) return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(start) / ticks;
}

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

struct Sample {
    double update = 0, list = 0, draw = 0;  // CPU seconds of the main thread
    double frame = 0;                       // wall seconds from the frame's start to its swap
    double interval = 0;                    // wall seconds since the previous frame's start
    double process = 0;                     // CPU seconds of every thread, frame start to start
    bool drawn = false;                     // false: nothing new, neither drawn nor swapped
};

// What --timings measures besides the frames.
struct RunFigures {
    double firstFrame = -1;  // seconds from the process's start to the first swap
    double bareFrame = 0;    // wall seconds of a clear and swap of the same window
};

void printTimings(const std::vector<Sample>& all, glm::ivec2 size, int samples, bool edgeFilter,
                  const gfx::RenderStats& stats, const gfx::RenderList& list,
                  const RunFigures& figures) {
    const size_t skip = all.size() > 2 * kWarmUpFrames ? kWarmUpFrames : 0;
    const std::vector<Sample> s(all.begin() + static_cast<ptrdiff_t>(skip), all.end());
    std::vector<Sample> drawnFrames;
    std::copy_if(s.begin(), s.end(), std::back_inserter(drawnFrames),
                 [](const Sample& x) { return x.drawn; });
    if (s.empty()) {
        std::fprintf(stderr, "timings: no frames\n");
        return;
    }
    struct Stat {
        double mean = 0, p50 = 0, p95 = 0, max = 0;
    };
    auto statOf = [](const std::vector<Sample>& of, auto field) {
        std::vector<double> v;
        for (const Sample& x : of) v.push_back(field(x) * 1000.0);
        std::sort(v.begin(), v.end());
        Stat r;
        for (double x : v) r.mean += x;
        r.mean /= static_cast<double>(v.size());
        r.p50 = v[v.size() / 2];
        r.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
        r.max = v.back();
        return r;
    };
    auto stat = [&](auto field) { return statOf(s, field); };
    auto line = [](const char* what, const Stat& r) {
        std::fprintf(stderr, "  %-44s mean %6.2f  median %6.2f  p95 %6.2f  max %6.2f ms\n", what,
                     r.mean, r.p50, r.p95, r.max);
    };
    std::fprintf(stderr,
                 "timings: %zu frames at %dx%d, %zu drawn (the others had nothing new), %dx "
                 "multisampling%s (after %zu warm-up frames); last drawn frame: %zu meshes, %zu "
                 "UI items, %d draw calls, %d triangles\n",
                 s.size(), size.x, size.y, drawnFrames.size(), samples,
                 edgeFilter ? " and the edge filter" : "", skip, list.meshes.size(), list.ui.size(),
                 stats.drawCalls, stats.triangles);
    line("cpu per frame (update + draw submission)",
         stat([](const Sample& x) { return x.update + x.list + x.draw; }));
    line("  update (World::frame)", stat([](const Sample& x) { return x.update; }));
    line("  render list from the scene", stat([](const Sample& x) { return x.list; }));
    line("  draw submission", stat([](const Sample& x) { return x.draw; }));
    line("cpu per frame, every thread (rasteriser too)",
         stat([](const Sample& x) { return x.process; }));
    if (!drawnFrames.empty()) {
        const Stat frame = statOf(drawnFrames, [](const Sample& x) { return x.frame; });
        line("frame time of drawn frames (start to swap)", frame);
        if (figures.bareFrame > 0)
            std::fprintf(stderr,
                         "  bare clear and swap of this window: %.2f ms; drawn frame %.1fx that\n",
                         figures.bareFrame * 1000.0, frame.p50 / (figures.bareFrame * 1000.0));
    }
    const Stat interval = stat([](const Sample& x) { return x.interval; });
    line("frame interval (paced)", interval);
    if (interval.mean > 0)
        std::fprintf(stderr, "  %.1f frames per second\n", 1000.0 / interval.mean);
    if (figures.firstFrame >= 0)
        std::fprintf(stderr, "  first frame on screen %.0f ms after the process started\n",
                     figures.firstFrame * 1000.0);
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        std::fprintf(stderr, "  peak memory %.1f MB\n",
                     static_cast<double>(usage.ru_maxrss) / 1024.0);
}

// The median wall time of a clear and swap of the window, nothing drawn.
double bareFrameSeconds(Window& window, RealClock& clock) {
    constexpr int kFrames = 60;
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        const double start = clock.now();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.swap();
        times.push_back(clock.now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
    glm::ivec2 size(kWidth, kHeight);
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
        if (!window.open("tenheap", kWidth, kHeight, true, true, 0))
            return {1, "tenheap: cannot open the window: " + window.error()};
        if (!screenshot) size = window.drawableSize();
        // From here until `loaded` is taken this thread makes no SDL call: the devices open on
        // another one meanwhile.
        loaded = std::async(std::launch::async, [&loading, screenshot] {
            Loaded l{loading.get(), nullptr, nullptr};
            if (l.world && !screenshot) {
                l.audio = std::make_unique<SdlAudio>(l.world->soundCatalogue());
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
    RunFigures figures;
    if (recorder) recorder->begin(world, options, "window");
    RealClock clock;
    FrameClock frameClock(screenshot);
    std::vector<InputEvent> events;
    std::vector<Sample> samples;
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

        Sample sample;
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
                if (figures.firstFrame < 0) figures.firstFrame = secondsSinceProcessStart();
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
        if (options.timings) samples.push_back(sample);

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
        if (!screenshot) figures.bareFrame = bareFrameSeconds(window, clock);
        printTimings(samples, size,
                     screenshot           ? targetSamples
                     : smooth.width() > 0 ? 4
                                          : 0,
                     renderer.edgeSmoothing(), renderer.stats(), presenter.list(), figures);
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

namespace th {

namespace {

// Lines of standard input, read on their own thread so that the window stays drawn and responsive
// while no request is waiting. The thread may outlive the reader (it waits in getchar until the
// process ends), so what it shares is held by both.
class LineReader {
  public:
    LineReader() : shared_(std::make_shared<Shared>()) {
        std::thread([s = shared_] { read(*s); }).detach();
    }

    // The next line, or nullopt when none is waiting; `ended` once input is over and drained.
    std::optional<std::string> next(bool& ended) {
        std::lock_guard lock(shared_->mutex);
        ended = false;
        if (!shared_->lines.empty()) {
            std::string line = std::move(shared_->lines.front());
            shared_->lines.pop_front();
            return line;
        }
        ended = shared_->done;
        return std::nullopt;
    }

  private:
    struct Shared {
        std::mutex mutex;
        std::deque<std::string> lines;
        bool done = false;
    };
    static void read(Shared& s) {
        std::string line;
        auto push = [&] {
            std::lock_guard lock(s.mutex);
            s.lines.push_back(std::move(line));
            line.clear();
        };
        for (int c; (c = std::getchar()) != EOF;) {
            if (c == '\n')
                push();
            else if (line.size() <= Driver::kMaxLineBytes)  // one byte over: the driver refuses it
                line.push_back(static_cast<char>(c));
        }
        if (!line.empty()) push();
        std::lock_guard lock(s.mutex);
        s.done = true;
    }

    std::shared_ptr<Shared> shared_;
};

}  // namespace

int runDriveWindow(World& world, std::FILE* answers, SessionRecorder* recorder,
                   const AppOptions& options) {
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "tenheap: --drive --window needs a display (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set)\n");
        return 2;
    }
    Window window;
    if (!window.open("tenheap", kWidth, kHeight, true, false, 0)) {
        std::fprintf(stderr, "tenheap: cannot open the window: %s\n", window.error().c_str());
        return 1;
    }
    glm::ivec2 size = window.drawableSize();
    Presenter presenter;
    if (!presenter.renderer().init(size.x, size.y)) {
        std::fprintf(stderr, "tenheap: the renderer cannot start: %s\n",
                     presenter.renderer().error().c_str());
        return 1;
    }
    world.setScreenSize(Vec2(size));
    world.frameRate().refreshRate = window.refreshRate();
    RealClock clock;
    std::vector<InputEvent> events;
    bool closed = false;

    // The window's own pointer and keys would make answers depend on where the mouse is: only
    // closing the window reaches the game.
    auto pump = [&] {
        events.clear();
        window.poll(clock.now(), events);
        for (const InputEvent& e : events) {
            if (e.kind == InputEvent::Kind::Quit) closed = true;
            if (e.kind == InputEvent::Kind::Resize && e.width > 0 && e.height > 0)
                size = {e.width, e.height};
        }
    };
    auto show = [&] {
        presenter.build(world, size);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        presenter.draw(size);
        window.swap();
    };

    DriverHooks hooks;
    hooks.frame = [&](float dt) {
        world.frame(dt);
        if (recorder) recorder->frame(world);
        pump();
        show();
    };
    hooks.screenshot = [&](const std::filesystem::path& file) -> std::string {
        gfx::OffscreenTarget target;
        if (!target.create(size.x, size.y, 0)) return "cannot create an offscreen framebuffer";
        presenter.build(world, size);
        target.bind();
        presenter.draw(size);
        const std::vector<uint8_t> pixels = target.readPixels();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!gfx::writePng(file.string(), target.width(), target.height(), pixels))
            return "cannot write " + file.string();
        return "";
    };
    if (recorder) recorder->begin(world, options, "drive");
    Driver driver(world, hooks);
    if (recorder) driver.onChange([&](std::string_view line) { recorder->request(world, line); });
    LineReader reader;
    bool ended = false;
    while (!driver.quitRequested() && !closed && !stopRequested()) {
        std::optional<std::string> line = reader.next(ended);
        if (!line) {
            if (ended) break;
            // Between requests the game stands still; the window is only redrawn.
            pump();
            show();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            continue;
        }
        const std::string answer =
            line->size() > Driver::kMaxLineBytes
                ? nlohmann::json{{"error", "request line longer than " +
                                               std::to_string(Driver::kMaxLineBytes) +
                                               " bytes; skipped"}}
                      .dump()
                : driver.serve(*line);
        if (answer.empty()) continue;
        if (std::fwrite(answer.data(), 1, answer.size(), answers) != answer.size() ||
            std::fputc('\n', answers) == EOF || std::fflush(answers) != 0)
            break;
    }
    presenter.renderer().shutdown();
    return 0;
}

}  // namespace th

// --replay FILE: plays a recorded session again, headless or in a window, and checks every state
// digest of the recording; it stops at the first frame whose digest differs.
#include "platform/render/gl.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apps/app.h"
#include "apps/presenter.h"
#include "apps/session_record.h"
#include "apps/session_replay.h"
#include "game/game_world.h"
#include "platform/driver/driver.h"
#include "platform/window/window.h"

namespace th {

namespace {

// Draws each replayed frame in a window at the recording's pace.
class ReplayWindow {
  public:
    bool open(World& world) {
        if (!displayAvailable()) {
            std::fprintf(stderr,
                         "tenheap: --replay --window needs a display (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set)\n");
            return false;
        }
        const glm::ivec2 size(world.screenSize());
        // The order matters: the renderer needs the GL context that the window makes, and || skips
        // init() when the window did not open.
        if (!window_.open("tenheap replay", size.x, size.y, false, false, 0) ||
            !presenter_.renderer().init(size.x, size.y)) {
            std::fprintf(stderr, "tenheap: cannot open the replay window: %s\n",
                         window_.error().c_str());
            return false;
        }
        // The first frame's deadline counts from here; show() only ever adds to it.
        next_ = std::chrono::steady_clock::now();
        return true;
    }
    // False once the window is closed.
    bool show(World& world, float dt) {
        // Of the polled events only Quit is acted on. Keys and presses made in this window are not
        // passed to the world, as they would make it stray from the recording.
        events_.clear();
        window_.poll(0.0, events_);
        for (const InputEvent& e : events_)
            if (e.kind == InputEvent::Kind::Quit) return false;
        const glm::ivec2 size(world.screenSize());
        presenter_.build(world, size);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        presenter_.draw(size);
        window_.swap();
        // The new deadline is the last one plus dt, not the present time plus dt, so drawing time
        // does not add up: with dt at 16.7 ms and 5 ms of work, the sleep is about 11.7 ms. A late
        // frame finds its deadline past and does not sleep, which lets the replay catch up.
        next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(dt));
        std::this_thread::sleep_until(next_);
        return true;
    }
    // Runs before the members are destroyed, so window_ is still there when the renderer lets go
    // of what it holds.
    ~ReplayWindow() { presenter_.renderer().shutdown(); }

  private:
    Window window_;
    Presenter presenter_;
    std::vector<InputEvent> events_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace

// Returns 2 when the recording cannot be read, 1 when the world or the window cannot be made or a
// digest differs, 3 when the replay matched but the recording has no end line, and 0 otherwise.
int runReplay(const AppOptions& options) {
    std::string error;
    const auto recording = readRecording(options.replay, error);
    if (!recording) {
        std::fprintf(stderr, "tenheap: %s\n", error.c_str());
        return 2;
    }
    if (!recording->warning.empty())
        std::fprintf(stderr, "tenheap: %s\n", recording->warning.c_str());
    const RecordingHeader& h = recording->header;
    const auto digest = sceneFileDigest(h.scene);
    // A changed scene is a warning and no error, since the digest checks still find the first
    // frame that differs. A scene that cannot be read has no digest and skips this test.
    if (digest && h.sceneDigest != hexDigest(*digest))
        std::fprintf(stderr,
                     "tenheap: replay: the scene %s has changed since the recording; the replay "
                     "will differ where the change shows\n",
                     h.scene.c_str());
    GameWorldSetup setup;
    setup.world.seed = h.seed;
    setup.world.fixedDeltaTime = h.fixedDeltaTime;
    setup.scene = h.scene;
    setup.echo = options.verbose;
    // `h` refers into `recording`, which is declared before the world and so outlives it.
    setup.prepare = [&h](World& world) {
        for (const auto& [key, value] : h.store) world.store().setInt(key, value);
    };
    const std::unique_ptr<World> made = makeGameWorld(setup);
    if (!made) return 1;
    World& world = *made;
    world.setScreenSize(h.screen);
    // A recording that says presses reached the scene alone was made so.
    if (!h.uiHitTest) world.setPointerBlocker(nullptr);
    std::optional<ReplayWindow> window;
    if (options.window.value_or(false)) {
        window.emplace();
        if (!window->open(world)) return 1;
    }
    Driver driver(world);
    // The header holds the number of frames run before the recording began but not their lengths,
    // so each is run at 1/60 s.
    for (uint64_t f = 0; f < h.startFrame; ++f) world.frame(1.0f / 60.0f);
    const ReplayOutcome out = replayFrames(
        world, driver, *recording, [&](float dt) { return !window || window->show(world, dt); });
    if (out.differsAt) {
        std::fprintf(stderr,
                     "tenheap: replay differs from the recording at frame %llu (%.2f s of game "
                     "time): state digest %s, recorded %s\n",
                     static_cast<unsigned long long>(*out.differsAt), world.time().time,
                     out.digest.c_str(), out.recorded.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "tenheap: replayed %llu frames (%.2f s of game time): all %d digests match\n",
                 static_cast<unsigned long long>(out.frames), world.time().time, out.checked);
    // The baseline is the store in the header, so the lines tell what the replayed session itself
    // changed.
    for (const std::string& line : recordsSet(world, h.store))
        std::fprintf(stderr, "tenheap: replay: %s\n", line.c_str());
    if (!recording->ended) {
        std::fprintf(stderr,
                     "tenheap: replay: the recording is cut short at frame %llu: it has no end "
                     "line (the session was killed, crashed or could not write it all)\n",
                     static_cast<unsigned long long>(recording->lastFrame));
        return 3;
    }
    return 0;
}

}  // namespace th

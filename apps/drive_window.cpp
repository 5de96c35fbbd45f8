// The driver's requests served in a window: the game moves only by requests, and the window shows
// each frame they run, so that real time never advances it.
#include "platform/render/gl.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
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
#include "platform/driver/driver.h"
#include "platform/render/offscreen.h"
#include "platform/window/window.h"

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
    if (!window.open("tenheap", kWindowWidth, kWindowHeight, true, false, 0)) {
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

// --replay FILE: plays a recorded session again, headless or in a window, and checks every state
// digest of the recording; it stops at the first frame whose digest differs.
#include "platform/render/gl.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/app.h"
#include "apps/presenter.h"
#include "apps/session_record.h"
#include "game/game_world.h"
#include "platform/driver/driver.h"
#include "platform/window/window.h"

namespace th {

namespace {

using nlohmann::json;

struct RecordedFrame {
    std::optional<float> dt;
    std::vector<InputEvent> events;
    std::optional<std::string> digest;
    double time = 0.0;
    std::vector<std::string> requests;  // served after the frame
};

struct Recording {
    json header;
    std::map<uint64_t, RecordedFrame> frames;
    uint64_t lastFrame = 0;
};

std::optional<InputEvent> eventOf(const json& line, std::string& error) {
    const auto kind = eventKind(line.value("e", ""));
    if (!kind) {
        error = "unknown event \"" + line.value("e", "") + "\"";
        return std::nullopt;
    }
    InputEvent e;
    e.kind = *kind;
    e.position = {line.value("x", 0.0f), line.value("y", 0.0f)};
    e.key = line.value("key", "");
    e.width = line.value("w", 0);
    e.height = line.value("h", 0);
    return e;
}

std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read the recording";
        return std::nullopt;
    }
    Recording r;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        const std::string where = file.string() + ":" + std::to_string(lineNo) + ": ";
        const json line = json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object()) {
            error = where + "not a JSON object";
            return std::nullopt;
        }
        if (lineNo == 1) {
            if (line.value("format", "") != "tenheap-session") {
                error =
                    where + "not a tenheap session recording (no \"format\": \"tenheap-session\")";
                return std::nullopt;
            }
            if (line.value("version", 0) != kReplayVersion) {
                error = where + "recording format version " +
                        std::to_string(line.value("version", 0)) +
                        "; this tenheap replays version " + std::to_string(kReplayVersion);
                return std::nullopt;
            }
            for (const char* key :
                 {"seed", "scene", "screen", "fixedDeltaTime", "store", "startFrame"})
                if (!line.contains(key)) {
                    error = where + "the header has no \"" + key + "\"";
                    return std::nullopt;
                }
            r.header = line;
            r.lastFrame = line["startFrame"].get<uint64_t>();
            continue;
        }
        if (!line.contains("f") || !line["f"].is_number_unsigned()) {
            error = where + "expected a frame number \"f\"";
            return std::nullopt;
        }
        const uint64_t f = line["f"].get<uint64_t>();
        RecordedFrame& frame = r.frames[f];
        r.lastFrame = std::max(r.lastFrame, f);
        if (line.contains("dt")) frame.dt = line["dt"].get<float>();
        if (line.contains("e")) {
            std::string why;
            const auto e = eventOf(line, why);
            if (!e) {
                error = where + why;
                return std::nullopt;
            }
            frame.events.push_back(*e);
        }
        if (line.contains("digest")) {
            frame.digest = line["digest"].get<std::string>();
            frame.time = line.value("t", 0.0);
        }
        if (line.contains("request")) frame.requests.push_back(line["request"].dump());
    }
    if (r.header.is_null()) {
        error = file.string() + ": empty recording";
        return std::nullopt;
    }
    return r;
}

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
        if (!window_.open("tenheap replay", size.x, size.y, false, false, 0) ||
            !presenter_.renderer().init(size.x, size.y)) {
            std::fprintf(stderr, "tenheap: cannot open the replay window: %s\n",
                         window_.error().c_str());
            return false;
        }
        next_ = std::chrono::steady_clock::now();
        return true;
    }
    // False once the window is closed.
    bool show(World& world, float dt) {
        events_.clear();
        window_.poll(0.0, events_);
        for (const InputEvent& e : events_)
            if (e.kind == InputEvent::Kind::Quit) return false;
        const glm::ivec2 size(world.screenSize());
        presenter_.build(world, size);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        presenter_.draw(size);
        window_.swap();
        next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(dt));
        std::this_thread::sleep_until(next_);
        return true;
    }
    ~ReplayWindow() { presenter_.renderer().shutdown(); }

  private:
    Window window_;
    Presenter presenter_;
    std::vector<InputEvent> events_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace

int runReplay(const AppOptions& options) {
    std::string error;
    const auto recording = readRecording(options.replay, error);
    if (!recording) {
        std::fprintf(stderr, "tenheap: %s\n", error.c_str());
        return 2;
    }
    const json& h = recording->header;
    const std::filesystem::path scene = h["scene"].get<std::string>();
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(sceneFileDigest(scene)));
    if (h.value("sceneDigest", "") != digest)
        std::fprintf(stderr,
                     "tenheap: replay: the scene %s has changed since the recording; the replay "
                     "will differ where the change shows\n",
                     scene.c_str());
    GameWorldSetup setup;
    setup.world.seed = h["seed"].get<uint64_t>();
    setup.world.fixedDeltaTime = h["fixedDeltaTime"].get<float>();
    setup.scene = scene;
    setup.echo = options.verbose;
    setup.prepare = [&h](World& world) {
        for (const auto& [key, value] : h["store"].items())
            world.store().setInt(key, value.get<int>());
    };
    const std::unique_ptr<World> made = makeGameWorld(setup);
    if (!made) return 1;
    World& world = *made;
    world.setScreenSize(Vec2(h["screen"][0].get<float>(), h["screen"][1].get<float>()));
    // A recording that says presses reached the scene alone was made so.
    if (!h.value("uiHitTest", false)) world.setPointerBlocker(nullptr);
    std::optional<ReplayWindow> window;
    if (options.window.value_or(false)) {
        window.emplace();
        if (!window->open(world)) return 1;
    }
    Driver driver(world);
    const uint64_t start = h["startFrame"].get<uint64_t>();
    for (uint64_t f = 0; f < start; ++f) world.frame(1.0f / 60.0f);
    float dt = 1.0f / 60.0f;
    int checked = 0;
    auto serve = [&](const RecordedFrame& r) {
        for (const std::string& request : r.requests) driver.serve(request);
    };
    if (auto it = recording->frames.find(start); it != recording->frames.end()) serve(it->second);
    int status = 0;
    for (uint64_t f = start + 1; f <= recording->lastFrame; ++f) {
        const auto it = recording->frames.find(f);
        const RecordedFrame* r = it == recording->frames.end() ? nullptr : &it->second;
        if (r && r->dt) dt = *r->dt;
        if (r)
            for (const InputEvent& e : r->events) world.input().push(e);
        world.frame(dt);
        if (r && r->digest) {
            ++checked;
            char now[17];
            std::snprintf(now, sizeof now, "%016llx",
                          static_cast<unsigned long long>(stateDigest(world)));
            if (*r->digest != now) {
                std::fprintf(stderr,
                             "tenheap: replay differs from the recording at frame %llu (%.2f s of "
                             "game time): state digest %s, recorded %s\n",
                             static_cast<unsigned long long>(f), world.time().time, now,
                             r->digest->c_str());
                status = 1;
                break;
            }
        }
        if (r) serve(*r);
        if (window && !window->show(world, dt)) break;
    }
    if (status == 0)
        std::fprintf(stderr,
                     "tenheap: replayed %llu frames (%.2f s of game time): all %d digests match\n",
                     static_cast<unsigned long long>(world.time().frameCount - start),
                     world.time().time, checked);
    return status;
}

}  // namespace th

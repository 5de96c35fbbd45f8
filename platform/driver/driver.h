// The automation driver: another program finds objects in the running game, reads their fields,
// presses and drags like a player and advances time, one JSON request line at a time.
//
// Every request is an object with "cmd" and an optional "id" (a string, number or null) that the
// answer echoes. Answers are one compact JSON line with sorted keys: {"ok": true, ...} or
// {"error": "..."}; no wall-clock time or address ever appears in them, so two runs with the same
// seed and requests answer byte for byte alike. The requests are tabled in docs/driver.md.
//
// Between requests the world rests at a frame boundary: nothing moves unless "advance" runs
// frames. Pointer and key requests queue input events that the next frame applies.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/world/world.h"

namespace th {

struct DriverHooks {
    // Runs one frame; the window sets this to render as well. Unset: world.frame(dt).
    std::function<void(float dt)> frame;
    // Writes a PNG and returns an error text (empty on success). Unset: no renderer (headless).
    std::function<std::string(const std::filesystem::path& file)> screenshot;
};

class Driver {
  public:
    explicit Driver(World& world, DriverHooks hooks = {});

    // Serves one request line and returns the answer line (without a newline). A blank line is no
    // request: the answer is empty and nothing is to be written.
    std::string serve(std::string_view line);
    bool quitRequested() const { return quit_; }
    // Told of every served request that changed the game other than by input or frames (click,
    // call, store with set), with its line; a session recording keeps them.
    void onChange(std::function<void(std::string_view line)> told) { changed_ = std::move(told); }

    static constexpr size_t kMaxLineBytes = 1 << 20;

  private:
    World& world_;
    DriverHooks hooks_;
    Vec2 pointer_{0.0f};  // the last position sent, so that "up" without one releases in place
    bool quit_ = false;
    std::function<void(std::string_view line)> changed_;

    friend struct DriverRequests;
};

// Serves lines of `in` until a quit request or the end of input; answers go to `out`, flushed one
// by one. A line longer than Driver::kMaxLineBytes is answered with an error and skipped.
void serveLines(Driver& driver, std::FILE* in, std::FILE* out);

}  // namespace th

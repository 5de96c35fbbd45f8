// The one primary pointer that a window's devices share. The mouse, or one touch named by its
// identifier, holds it from its press to its release; the other devices' presses, moves and
// releases leave it alone meanwhile. A mouse moving over a free pointer moves it (hover). A
// press cut short (focus lost, the app sent to the background) ends with an up at the last
// position, so that no drag is left hanging.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/input/input.h"

namespace th {

class PrimaryPointer {
  public:
    enum class Device { Mouse, Touch };
    // A touch's identity: the screen and the finger on it, or just the finger where one screen.
    using TouchId = std::pair<std::int64_t, std::int64_t>;

    void press(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out);
    void move(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out);
    void lift(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out);
    void cancel(std::vector<InputEvent>& out);
    bool down() const { return held_; }

  private:
    bool heldBy(Device device, TouchId id) const;
    void emit(InputEvent::Kind kind, Vec2 at, std::vector<InputEvent>& out);

    bool held_ = false;
    Device holder_ = Device::Mouse;
    TouchId touch_{0, 0};
    Vec2 last_{0.0f};
};

}  // namespace th

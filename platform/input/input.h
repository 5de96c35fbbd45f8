// One primary pointer (the mouse, or the first finger of a touch screen), keyboard keys and the
// two movement axes. Events come from a source (the window, or a script for tests and replays)
// and are applied once at the start of each frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"

namespace th {

class Log;

struct InputEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        KeyDown,
        KeyUp,
        FocusLost,
        FocusGained,
        Background,
        Foreground,
        Quit,
        Resize
    };
    Kind kind = Kind::PointerMove;
    Vec2 position{0.0f};        // pixels from the bottom-left corner
    std::string key;            // "left", "a", "space", ...
    int width = 0, height = 0;  // Resize
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Appends the events that happened up to `now` (seconds of the frame loop's clock).
    virtual void poll(double now, std::vector<InputEvent>& out) = 0;
};

// Timed events for tests and replays. Text form, one event per line ('#' starts a comment):
//   0.50 down 360 640
//   0.60 move 380 700
//   1.00 up
//   1.20 key space        (a press and release of the key in the same frame)
//   1.30 keydown left / keyup left
// JSON form: [{"t": 0.5, "type": "down", "x": 360, "y": 640}, ...] with the same type names.
class ScriptedInput : public InputSource {
  public:
    void at(double time, InputEvent event);
    void poll(double now, std::vector<InputEvent>& out) override;
    bool finished() const { return next_ >= events_.size(); }
    // As for scene files: a regular file of at most this size.
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    // Errors name the file, the line (or JSON index) and what was expected.
    static std::optional<ScriptedInput> load(const std::filesystem::path& file, Log& log);
    static std::optional<ScriptedInput> parse(const std::string& text, const std::string& name,
                                              Log& log);

  private:
    std::vector<std::pair<double, InputEvent>> events_;
    size_t next_ = 0;
};

class Input {
  public:
    void setSource(InputSource* source) { source_ = source; }
    void push(InputEvent event) { queued_.push_back(std::move(event)); }
    // Applies the source's and the pushed events; called by the frame loop.
    void beginFrame(double now);

    bool pointerHeld() const { return held_; }
    bool pointerPressed() const { return pressed_; }    // went down this frame
    bool pointerReleased() const { return released_; }  // went up this frame
    Vec2 pointerPosition() const { return position_; }
    // Where this frame's press happened; a press and moves in one frame end elsewhere.
    Vec2 pressPosition() const { return pressPosition_; }

    bool keyDown(std::string_view key) const;  // went down this frame
    bool keyHeld(std::string_view key) const;
    // "Horizontal": left/a -1, right/d +1; "Vertical": down/s -1, up/w +1; others 0.
    float axis(std::string_view name) const;

    // Every event this frame applied, in order (for a session recording).
    const std::vector<InputEvent>& frameEvents() const { return frameEvents_; }
    // Focus, background and quit events of this frame, for the frame loop to forward.
    const std::vector<InputEvent>& appEvents() const { return appEvents_; }
    bool quitRequested() const { return quit_; }

  private:
    InputSource* source_ = nullptr;
    std::vector<InputEvent> queued_;
    std::vector<InputEvent> frameEvents_;
    std::vector<InputEvent> appEvents_;
    bool held_ = false, pressed_ = false, released_ = false, quit_ = false;
    Vec2 position_{0.0f};
    Vec2 pressPosition_{0.0f};
    std::unordered_set<std::string> keysHeld_, keysDown_;
};

}  // namespace th

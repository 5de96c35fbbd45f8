// The SDL window with its OpenGL 3.3 core context, and the source of the player's input.
#pragma once

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/window/sdl_events.h"

namespace th {

class Window final : public InputSource {
  public:
    Window() = default;
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Asks for `samples` x multisampling first and goes without it if that fails (software
    // renderers draw markedly faster without). A hidden window still has a working context, for
    // offscreen rendering. On failure error() says why.
    bool open(const std::string& title, int width = 720, int height = 1280, bool resizable = true,
              bool hidden = false, int samples = 4);
    void close();
    // Shows a window opened hidden.
    void show();
    bool isOpen() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    void swap();
    // 0 off, 1 vsync, -1 adaptive vsync (falls back to 1). False if the driver refuses.
    bool setSwapInterval(int interval);
    // Of the display the window is on, in Hz; 0 when unknown.
    int refreshRate() const;
    glm::ivec2 drawableSize() const;  // pixels, as the renderer and pointer events use
    glm::ivec2 windowSize() const;    // SDL's window units
    int samples() const { return samples_; }

    // Pumps SDL's queue into `out`.
    void poll(double now, std::vector<InputEvent>& out) override;
    // Waits up to `seconds` for an event to arrive (leaving it queued); false on timeout.
    bool waitForEvent(double seconds);
    // Whether the window was exposed, shown or resized since the last call: what it showed may
    // be gone, so the next frame must be drawn.
    bool takeContentsLost();

  private:
    void updateSizes();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int samples_ = 0;
    bool contentsLost_ = true;
    std::string error_;
    SdlEventTranslator translator_;
};

}  // namespace th

// Turns SDL events into the input layer's events. The mouse and the first finger of a touch
// screen drive one primary pointer; positions are drawable pixels from the bottom-left corner.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/primary_pointer.h"

namespace th {

// "left", "right", "up", "down", "space", "escape", "enter", "backspace", "tab", "shift",
// "ctrl", "alt", "f1".."f12", letters and digits as themselves, other printable ASCII keys as
// their character; a phone's back button reads as "escape". Empty for keys without a name.
std::string sdlKeyName(SDL_Keycode key);

class SdlEventTranslator {
  public:
    // Window size (SDL's mouse units) and drawable size (pixels); they differ on high-DPI screens.
    void setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    void translate(const SDL_Event& event, std::vector<InputEvent>& out);
    bool pointerDown() const { return pointer_.down(); }

  private:
    Vec2 fromMouse(int x, int y) const;
    Vec2 fromFinger(float x, float y) const;

    PrimaryPointer pointer_;
    bool minimized_ = false;
    int windowWidth_ = 1, windowHeight_ = 1, drawableWidth_ = 1, drawableHeight_ = 1;
};

}  // namespace th

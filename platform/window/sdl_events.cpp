/*
 * Translates one SDL event at a time into InputEvents appended to `out`, or into nothing. Mouse
 * and finger positions become drawable pixels and go through one shared PrimaryPointer, keys go
 * through sdlKeyName, and window and app events become focus, background, resize or quit. Pointer
 * positions and Resize use the sizes last given to setSizes, so those must be current before an
 * event is translated.
 */
#include "platform/window/sdl_events.h"

#include <algorithm>

namespace th {

namespace {
constexpr auto Mouse = PrimaryPointer::Device::Mouse;
constexpr auto Touch = PrimaryPointer::Device::Touch;
}  // namespace

std::string sdlKeyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_SPACE:
            return "space";
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "escape";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_TAB:
            return "tab";
        // Left and right keys share one name, so the receiver cannot tell them apart.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return "shift";
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return "ctrl";
        case SDLK_LALT:
        case SDLK_RALT:
            return "alt";
        default:
            break;
    }
    // Relies on SDL numbering F1 to F12 without gaps: SDLK_F1 has offset 0 and gives "f1",
    // SDLK_F12 has offset 11 and gives "f12".
    if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
    // SDL's code for a printable key is its unshifted character, with letters in lower case, so no
    // conversion is needed. The upper bound keeps out Delete, whose code is 127.
    if (key > ' ' && key < 127) return std::string(1, static_cast<char>(key));
    return {};
}

void SdlEventTranslator::setSizes(int windowWidth, int windowHeight, int drawableWidth,
                                  int drawableHeight) {
    // Window reports sizes of 0 when it has no window, and fromMouse divides by the window size,
    // so nothing below 1 is stored.
    windowWidth_ = std::max(windowWidth, 1);
    windowHeight_ = std::max(windowHeight, 1);
    drawableWidth_ = std::max(drawableWidth, 1);
    drawableHeight_ = std::max(drawableHeight, 1);
}

Vec2 SdlEventTranslator::fromMouse(int x, int y) const {
    // For an 800 by 600 window with a 1600 by 1200 drawable both scales are 2, so the mouse at
    // (100, 50) becomes (200, 1100), measured from the bottom.
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    return {static_cast<float>(x) * sx,
            static_cast<float>(drawableHeight_) - static_cast<float>(y) * sy};
}

Vec2 SdlEventTranslator::fromFinger(float x, float y) const {
    // SDL gives finger positions as fractions of the window from its top-left corner, so the
    // window size is not needed: on a 1600 by 1200 drawable (0.5, 0.25) becomes (800, 900).
    return {x * static_cast<float>(drawableWidth_),
            (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void SdlEventTranslator::translate(const SDL_Event& event, std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    auto app = [&out](Kind kind) {
        InputEvent e;
        e.kind = kind;
        out.push_back(std::move(e));
    };
    switch (event.type) {
        // Mouse events that SDL makes up from touches would double the finger's.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            if (event.type == SDL_MOUSEBUTTONDOWN)
                pointer_.press(Mouse, {}, fromMouse(event.button.x, event.button.y), out);
            else
                pointer_.lift(Mouse, {}, fromMouse(event.button.x, event.button.y), out);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer_.move(Mouse, {}, fromMouse(event.motion.x, event.motion.y), out);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Device and finger id together name the finger, so equal finger ids on two touch
            // devices stay apart.
            const PrimaryPointer::TouchId id{event.tfinger.touchId, event.tfinger.fingerId};
            const Vec2 at = fromFinger(event.tfinger.x, event.tfinger.y);
            if (event.type == SDL_FINGERDOWN)
                pointer_.press(Touch, id, at, out);
            else if (event.type == SDL_FINGERMOTION)
                pointer_.move(Touch, id, at, out);
            else
                pointer_.lift(Touch, id, at, out);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends further key-downs; dropping them leaves one KeyDown for each real
            // press.
            if (event.key.repeat) break;
            std::string name = sdlKeyName(event.key.keysym.sym);
            if (name.empty()) break;
            InputEvent e;
            e.kind = event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            e.key = std::move(name);
            out.push_back(std::move(e));
            break;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The button's release may never reach a window without focus, so a held press
                    // is ended here, before FocusLost is queued.
                    pointer_.cancel(out);
                    app(Kind::FocusLost);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    app(Kind::FocusGained);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Remembered so that the restore case can tell a return from minimising from
                    // other restores.
                    minimized_ = true;
                    pointer_.cancel(out);
                    app(Kind::Background);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // Also sent after un-maximising, which is no return from the background.
                    if (!minimized_) break;
                    minimized_ = false;
                    app(Kind::Foreground);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    InputEvent e;
                    e.kind = Kind::Resize;
                    // Taken from setSizes and not from the event, whose numbers are in window
                    // units. Window::poll refreshes them before it passes this event on.
                    e.width = drawableWidth_;
                    e.height = drawableHeight_;
                    out.push_back(std::move(e));
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            // As on minimising, a held press ends before Background is queued.
            pointer_.cancel(out);
            app(Kind::Background);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            app(Kind::Foreground);
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            app(Kind::Quit);
            break;
        default:
            break;
    }
}

}  // namespace th

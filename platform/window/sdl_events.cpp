#include "platform/window/sdl_events.h"

#include <algorithm>

namespace th {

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
    if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
    if (key > ' ' && key < 127) return std::string(1, static_cast<char>(key));
    return {};
}

void SdlEventTranslator::setSizes(int windowWidth, int windowHeight, int drawableWidth,
                                  int drawableHeight) {
    windowWidth_ = std::max(windowWidth, 1);
    windowHeight_ = std::max(windowHeight, 1);
    drawableWidth_ = std::max(drawableWidth, 1);
    drawableHeight_ = std::max(drawableHeight, 1);
}

Vec2 SdlEventTranslator::fromMouse(int x, int y) const {
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    return {static_cast<float>(x) * sx,
            static_cast<float>(drawableHeight_) - static_cast<float>(y) * sy};
}

Vec2 SdlEventTranslator::fromFinger(float x, float y) const {
    return {x * static_cast<float>(drawableWidth_),
            (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void SdlEventTranslator::pointer(InputEvent::Kind kind, Vec2 position,
                                 std::vector<InputEvent>& out) {
    last_ = position;
    InputEvent e;
    e.kind = kind;
    e.position = position;
    out.push_back(std::move(e));
}

void SdlEventTranslator::releasePointer(std::vector<InputEvent>& out) {
    if (owner_ == Owner::None) return;
    owner_ = Owner::None;
    pointer(InputEvent::Kind::PointerUp, last_, out);
}

void SdlEventTranslator::translate(const SDL_Event& event, std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    auto app = [&out](Kind kind) {
        InputEvent e;
        e.kind = kind;
        out.push_back(std::move(e));
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes up from touches would double the finger's.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                owner_ != Owner::None) {
                break;
            }
            owner_ = Owner::Mouse;
            pointer(Kind::PointerDown, fromMouse(event.button.x, event.button.y), out);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::Finger) break;
            pointer(Kind::PointerMove, fromMouse(event.motion.x, event.motion.y), out);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                owner_ != Owner::Mouse) {
                break;
            }
            owner_ = Owner::None;
            pointer(Kind::PointerUp, fromMouse(event.button.x, event.button.y), out);
            break;
        case SDL_FINGERDOWN:
            if (owner_ != Owner::None) break;
            owner_ = Owner::Finger;
            touch_ = event.tfinger.touchId;
            finger_ = event.tfinger.fingerId;
            pointer(Kind::PointerDown, fromFinger(event.tfinger.x, event.tfinger.y), out);
            break;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (owner_ != Owner::Finger || event.tfinger.touchId != touch_ ||
                event.tfinger.fingerId != finger_) {
                break;
            }
            if (event.type == SDL_FINGERUP) owner_ = Owner::None;
            pointer(event.type == SDL_FINGERUP ? Kind::PointerUp : Kind::PointerMove,
                    fromFinger(event.tfinger.x, event.tfinger.y), out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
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
                    releasePointer(out);
                    app(Kind::FocusLost);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    app(Kind::FocusGained);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    releasePointer(out);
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
            releasePointer(out);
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

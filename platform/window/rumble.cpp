/*
 * Picks one output device at construction and sends each rumble to it: emit() looks up the
 * preset's pattern, and rumble() clamps and scales it for that device. At most one of controller_
 * and haptic_ is set, and the destructor closes it before giving back the SDL subsystems.
 */
#include "platform/window/rumble.h"

#include <algorithm>
#include <cmath>

namespace th {

SdlRumble::SdlRumble() {
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0;
    if (!started_) return;
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i) {
        if (!SDL_IsGameController(i)) continue;
        controller_ = SDL_GameControllerOpen(i);
        // Clearing the pointer lets the loop go on to the next joystick, and leaves the haptic
        // fallback open if none can rumble.
        if (controller_ && !SDL_GameControllerHasRumble(controller_)) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
    }
    if (!controller_ && SDL_NumHaptics() > 0) {
        haptic_ = SDL_HapticOpen(0);
        if (haptic_ &&
            (!SDL_HapticRumbleSupported(haptic_) || SDL_HapticRumbleInit(haptic_) != 0)) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
    }
}

SdlRumble::~SdlRumble() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (haptic_) SDL_HapticClose(haptic_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

void SdlRumble::rumble(float strength, float seconds) {
    strength = std::clamp(strength, 0.0f, 1.0f);
    const auto ms = static_cast<Uint32>(std::lround(std::max(seconds, 0.0f) * 1000.0f));
    if (ms == 0 || strength <= 0.0f) return;
    if (controller_) {
        // Maps 0..1 to SDL's 16-bit range: 1.0 gives 65535 and 0.5 gives 32768. Both motors get
        // the same level.
        const auto level = static_cast<Uint16>(std::lround(strength * 0xFFFF));
        SDL_GameControllerRumble(controller_, level, level, ms);
    } else if (haptic_) {
        SDL_HapticRumblePlay(haptic_, strength, ms);
    }
}

void SdlRumble::emit(HapticType type) {
    const HapticPattern p = hapticPattern(type);
    rumble(p.strength, p.seconds);
}

}  // namespace th

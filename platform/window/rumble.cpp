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
        const auto level = static_cast<Uint16>(std::lround(strength * 0xFFFF));
        SDL_GameControllerRumble(controller_, level, level, ms);
    } else if (haptic_) {
        SDL_HapticRumblePlay(haptic_, strength, ms);
    }
}

void SdlRumble::play(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            rumble(0.2f, 0.02f);
            break;
        case HapticType::Success:
            rumble(0.5f, 0.08f);
            break;
        case HapticType::Warning:
            rumble(0.6f, 0.12f);
            break;
        case HapticType::Failure:
            rumble(0.8f, 0.2f);
            break;
        case HapticType::LightImpact:
            rumble(0.3f, 0.03f);
            break;
        case HapticType::MediumImpact:
            rumble(0.5f, 0.05f);
            break;
        case HapticType::HeavyImpact:
            rumble(0.9f, 0.08f);
            break;
        case HapticType::RigidImpact:
            rumble(0.7f, 0.03f);
            break;
        case HapticType::SoftImpact:
            rumble(0.35f, 0.06f);
            break;
    }
}

}  // namespace th

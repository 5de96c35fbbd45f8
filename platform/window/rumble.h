// Rumble on the first game controller, or else the first haptic device (a phone's vibrator).
// With neither, every call does nothing.
#pragma once

#include <SDL.h>

#include "platform/sinks/haptics.h"

namespace th {

class SdlRumble final : public Haptics {
  public:
    SdlRumble();
    ~SdlRumble() override;
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    bool available() const { return controller_ != nullptr || haptic_ != nullptr; }
    // strength 0..1
    void rumble(float strength, float seconds);

  protected:
    // Each preset as a short rumble of its own strength and length.
    void emit(HapticType type) override;

  private:
    bool started_ = false;
    SDL_GameController* controller_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
};

}  // namespace th

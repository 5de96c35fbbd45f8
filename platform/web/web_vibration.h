// Haptic presets on the browser's vibrator (navigator.vibrate). It has no strength, only a
// length: each preset buzzes for its pattern's length. Browsers without one ignore it.
// Emscripten only.
#pragma once

#include "platform/sinks/haptics.h"

namespace th {

class WebVibration final : public Haptics {
  protected:
    void emit(HapticType type) override;
};

}  // namespace th

/*
 * Buzzes for a preset's length rounded to whole milliseconds, skipping presets whose length or
 * strength comes to nothing.
 */
#include "platform/web/web_vibration.h"

#include <emscripten/html5.h>

#include <cmath>

namespace th {

void WebVibration::emit(HapticType type) {
    const HapticPattern p = hapticPattern(type);
    const long ms = std::lround(p.seconds * 1000.0f);
    if (ms > 0 && p.strength > 0.0f) emscripten_vibrate(static_cast<int>(ms));
}

}  // namespace th

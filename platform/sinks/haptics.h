// Haptic feedback presets and the sinks that receive them: the device sink lives with the window;
// these are the headless ones and the calm filter in front of a device.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/sinks/sink.h"

namespace th {

enum class HapticType {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
};

// "selection", "success", "warning", "failure", "light", "medium", "heavy", "rigid", "soft".
const char* hapticName(HapticType type);
std::optional<HapticType> parseHaptic(std::string_view name);

// How a preset feels on a device: strength 0..1 for seconds.
struct HapticPattern {
    float strength = 0.0f;
    float seconds = 0.0f;
};
HapticPattern hapticPattern(HapticType type);

using Haptics = Sink<HapticType>;
using NullHaptics = NullSink<HapticType>;
using RecordingHaptics = RecordingSink<HapticType>;

// The calm rule, in front of a device: presets do not stack. A preset asked for while another is
// still playing (within that one's pattern length) is dropped when its strength is the same or
// lower; a stronger one replaces it. A burst of the same preset reaches the device once.
class CalmHaptics final : public Haptics {
  public:
    // `clock` returns seconds, increasing.
    CalmHaptics(std::unique_ptr<Haptics> device, std::function<double()> clock);
    Haptics& device() { return *device_; }

  protected:
    void emit(HapticType type) override;

  private:
    std::unique_ptr<Haptics> device_;
    std::function<double()> clock_;
    double playingUntil_ = 0.0;
    float playingStrength_ = 0.0f;
    bool playing_ = false;
};

}  // namespace th

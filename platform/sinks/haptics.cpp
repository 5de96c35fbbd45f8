/*
 * One table, indexed by enum value, supplies each preset's name, strength and length; the calm
 * filter uses the last two to decide whether a request reaches the device.
 */
#include "platform/sinks/haptics.h"

#include <array>

namespace th {

namespace {

struct Preset {
    const char* name;
    HapticPattern pattern;
};

// Indexed by the enum's value. Strengths rank the presets for the calm rule; lengths are how long
// a phone's preset of that kind is felt.
constexpr std::array<Preset, 9> kPresets = {{
    {"selection", {0.2f, 0.02f}},
    {"success", {0.5f, 0.08f}},
    {"warning", {0.6f, 0.12f}},
    {"failure", {0.8f, 0.2f}},
    {"light", {0.3f, 0.03f}},
    {"medium", {0.5f, 0.05f}},
    {"heavy", {0.9f, 0.08f}},
    {"rigid", {0.7f, 0.03f}},
    {"soft", {0.35f, 0.06f}},
}};
// Catches a table whose length no longer matches the last enumerator, but not rows in the wrong
// order.
static_assert(static_cast<size_t>(HapticType::SoftImpact) + 1 == kPresets.size());

}  // namespace

const char* hapticName(HapticType type) {
    const auto i = static_cast<size_t>(type);
    return i < kPresets.size() ? kPresets[i].name : "unknown";
}

std::optional<HapticType> parseHaptic(std::string_view name) {
    for (size_t i = 0; i < kPresets.size(); ++i) {
        if (name == kPresets[i].name) return static_cast<HapticType>(i);
    }
    return std::nullopt;
}

HapticPattern hapticPattern(HapticType type) {
    const auto i = static_cast<size_t>(type);
    return i < kPresets.size() ? kPresets[i].pattern : HapticPattern{};
}

CalmHaptics::CalmHaptics(std::unique_ptr<Haptics> device, std::function<double()> clock)
    : device_(std::move(device)), clock_(std::move(clock)) {}

void CalmHaptics::emit(HapticType type) {
    const HapticPattern p = hapticPattern(type);
    const double now = clock_();
    // After medium (0.5 for 0.05 s) at time 0, success (0.5) at 0.03 is dropped, while failure
    // (0.8) passes and holds until 0.23. A dropped request returns before the state changes, so a
    // burst does not extend the window.
    if (playing_ && now < playingUntil_ && p.strength <= playingStrength_) return;
    playing_ = true;
    playingUntil_ = now + p.seconds;
    playingStrength_ = p.strength;
    device_->play(type);
}

}  // namespace th

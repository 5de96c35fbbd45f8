/*
 * Translates between sound effects and their text names through one table, read by index in one
 * direction and searched in order, with exact matching, in the other.
 */
#include "platform/audio/sound.h"

#include <array>

namespace th {

namespace {

// Indexed by the enum's value.
constexpr std::array<const char*, kSoundCount> kNames = {
    "press",   "pickup",    "place",   "refuse",     "notten",  "doors",
    "ten",     "particles", "diamond", "multiplier", "lowtime", "timesup",
    "cleared", "chest",     "magnet",  "freeze",     "coin",
};

}  // namespace

const char* soundName(Sound sound) {
    // A negative value becomes a huge index in this cast, so the single upper bound check covers
    // it too.
    const auto i = static_cast<size_t>(sound);
    return i < kNames.size() ? kNames[i] : "unknown";
}

std::optional<Sound> parseSound(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Sound>(i);
    return std::nullopt;
}

}  // namespace th

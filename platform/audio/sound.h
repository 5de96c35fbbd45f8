// Sound effects the game asks for, and the headless sinks that receive them; the device sink (the
// SDL mixer) lives with the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/sinks/sink.h"

namespace th {

enum class Sound {
    Press,         // a UI button
    PickUp,        // a piece lifted
    Place,         // a piece sent into a slot
    Refuse,        // a piece thrown back out of the slot area
    NotTen,        // the not-ten sign
    Doors,         // the merge doors
    TenModel,      // the ten model shown
    Particles,     // the merge's particle bursts
    Diamond,       // one diamond arriving at its counter
    MultiplierUp,  // the multiplier rising
    LowTime,       // the clock's low-time pulse
    TimesUp,
    LevelCleared,
    ChestOpen,
    Magnet,
    Freeze,
    Coin,  // one coin of a chest landing on the coin counter
};
inline constexpr size_t kSoundCount = static_cast<size_t>(Sound::Coin) + 1;

// "press", "pickup", "place", "refuse", "notten", "doors", "ten", "particles", "diamond",
// "multiplier", "lowtime", "timesup", "cleared", "chest", "magnet", "freeze", "coin".
const char* soundName(Sound sound);
std::optional<Sound> parseSound(std::string_view name);

// play() never waits on the device.
using Sounds = Sink<Sound>;
using NullSounds = NullSink<Sound>;
using RecordingSounds = RecordingSink<Sound>;

}  // namespace th

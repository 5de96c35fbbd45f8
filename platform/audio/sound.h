// Sound effects by id, and the headless sinks that receive them; the device sinks (SdlAudio,
// WebAudio) live with the window and the page. What the ids name is the world's SoundCatalogue:
// the platform's button press first, then what the game registers.
#pragma once

#include <cstdint>

#include "platform/sinks/sink.h"

namespace th {

using SoundId = uint16_t;

// A UI button: the platform's own, played by Button.
inline constexpr SoundId kPressSound = 0;

// play() never waits on the device.
using Sounds = Sink<SoundId>;
using NullSounds = NullSink<SoundId>;
using RecordingSounds = RecordingSink<SoundId>;

}  // namespace th

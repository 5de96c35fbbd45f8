// The game's effects made by code: short tones and noise bursts, each starting and ending at
// silence so that nothing clicks.
#pragma once

#include <vector>

#include "platform/audio/sound.h"

namespace th {

// Mono samples in -1..1 at `sampleRate` Hz.
std::vector<float> synthesize(Sound sound, int sampleRate);

}  // namespace th

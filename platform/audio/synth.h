// The game's effects made by code: short tones and noise bursts, each starting and ending at
// silence so that nothing clicks.
#pragma once

#include <vector>

#include "platform/audio/sound.h"

namespace th {

// Where a lone effect sits (loudness.h): low enough that a merge and a few effects at once stay
// below full scale.
inline constexpr float kEffectLoudnessDb = -20.0f;

// Mono samples in -1..1 at `sampleRate` Hz.
std::vector<float> synthesize(Sound sound, int sampleRate);

}  // namespace th

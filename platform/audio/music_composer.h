// The game's music made by code: a few bars of soft pad, bass and melody on a fixed chord
// progression, written so that the last bar leads back into the first and the loop has no seam
// (notes that ring past the end are folded back onto its start).
#pragma once

#include <vector>

#include "platform/audio/music.h"

namespace th {

// Where the music sits (loudness.h): well under the effects, which must carry over it.
inline constexpr float kMusicLoudnessDb = -31.0f;

// One loop of mono samples at `sampleRate` Hz; empty for Music::None.
std::vector<float> composeMusic(Music music, int sampleRate);

}  // namespace th

// The game's music made by code: a few bars of soft pad, bass and melody on a fixed chord
// progression, written so that the last bar leads back into the first and the loop has no seam
// (notes that ring past the end are folded back onto its start).
#pragma once

#include <vector>

#include "platform/audio/music.h"
#include "platform/audio/sound_catalogue.h"

namespace th {

// Where the music sits (loudness.h): well under the effects, which must carry over it.
inline constexpr float kMusicLoudnessDb = -31.0f;

// Loop ids, in the order registerGameMusic adds them after the silence of kNoMusic.
struct Music {
    enum : MusicId {
        None = kNoMusic,
        Menu,   // calm: the main menu and its panels
        Level,  // a little livelier, while a level is on
    };
};

// One loop of mono samples at `sampleRate` Hz; empty for Music::None.
std::vector<float> composeMusic(MusicId music, int sampleRate);

// Adds "menu" and "level" at the ids above; the catalogue must hold no loop but the silence.
void registerGameMusic(SoundCatalogue& sounds);

}  // namespace th

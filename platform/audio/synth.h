// Effects made by code: short tones and noise bursts, each starting and ending at silence so
// that nothing clicks, scaled to a loudness so that they sit together in the mix.
#pragma once

#include <array>
#include <vector>

namespace th {

// Where a lone effect sits (loudness.h): low enough that a merge and a few effects at once stay
// below full scale.
inline constexpr float kEffectLoudnessDb = -20.0f;

enum class Wave { Sine, Triangle, Square, Noise };

// One tone of an effect: a glide from `from` to `to` Hz, struck at `at` seconds.
struct Tone {
    float at = 0.0f;
    float seconds = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    Wave wave = Wave::Sine;
    float gain = 0.0f;
};

// The tones' gains set their balance within the effect; `loudness` (see loudness.h) sets the
// effect's level in the mix, so that a change to one tone never makes its effect stand out.
struct Effect {
    std::array<Tone, 6> tones;  // unused tones have no length
    float loudness = kEffectLoudnessDb;
};

// Mono samples in -1..1 at `sampleRate` Hz; empty for a rate of 0 or less.
std::vector<float> synthesize(const Effect& effect, int sampleRate);

}  // namespace th

// How loud a clip sounds, for balancing the mix: the loudest stretch of a short effect is what the
// player hears, so the measure is the highest RMS over any 50 ms window, in dB of full scale.
#pragma once

#include <vector>

namespace th {

inline constexpr float kLoudnessWindowSeconds = 0.05f;

// -120 for silence or an empty clip.
float loudnessDb(const std::vector<float>& clip, int sampleRate);
// Scales `clip` to the loudness `db`; silence stays silent.
void scaleToLoudness(std::vector<float>& clip, int sampleRate, float db);

}  // namespace th

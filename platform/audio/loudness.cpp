/*
 * Finds the window of a clip with the highest mean square and reports it in decibels, then uses
 * that same measure to work out the single gain that brings a clip to a wanted level.
 */
#include "platform/audio/loudness.h"

#include <algorithm>
#include <cmath>

namespace th {

namespace {
constexpr float kSilenceDb = -120.0f;
}

float loudnessDb(const std::vector<float>& clip, int sampleRate) {
    if (clip.empty() || sampleRate <= 0) return kSilenceDb;
    // At 44100 Hz this is 2205 samples. A shorter clip is measured over its whole length, and the
    // minimum of 1 keeps the division below valid.
    const size_t window = std::clamp<size_t>(
        static_cast<size_t>(kLoudnessWindowSeconds * static_cast<float>(sampleRate)), 1,
        clip.size());
    // A running sum of squares in double: float would drift over a long clip.
    double sum = 0.0;
    for (size_t k = 0; k < window; ++k) sum += static_cast<double>(clip[k]) * clip[k];
    double best = sum;
    for (size_t k = window; k < clip.size(); ++k) {
        sum += static_cast<double>(clip[k]) * clip[k] -
               static_cast<double>(clip[k - window]) * clip[k - window];
        best = std::max(best, sum);
    }
    const double meanSquare = best / static_cast<double>(window);
    // A mean square of 1e-12 is exactly -120 dB, so the floor meets kSilenceDb and the logarithm
    // never sees zero or a slightly negative rounding remainder.
    if (meanSquare <= 1e-12) return kSilenceDb;
    return static_cast<float>(10.0 * std::log10(meanSquare));
}

void scaleToLoudness(std::vector<float>& clip, int sampleRate, float db) {
    const float now = loudnessDb(clip, sampleRate);
    if (now <= kSilenceDb) return;
    // Amplitude ratios use 20 dB per decade: going from -20 to -14 dB gives 10^0.3, about twice
    // the amplitude.
    const float gain = std::pow(10.0f, (db - now) / 20.0f);
    for (float& v : clip) v *= gain;
}

}  // namespace th

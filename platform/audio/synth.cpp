#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/loudness.h"

namespace th {

namespace {

constexpr float kAttack = 0.004f;
constexpr float kRelease = 0.012f;
constexpr float kTwoPi = 6.28318530718f;

float oscillate(Wave wave, float phase, uint32_t& noise) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        case Wave::Square:
            // Softened edges: a hard square buzzes on small speakers.
            return std::tanh(4.0f * std::sin(kTwoPi * phase));
        case Wave::Noise:
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    }
    return 0.0f;
}

// Linear attack, exponential decay, a linear release down to exactly zero at the end.
float envelope(float t, float length) {
    const float attack = std::min(1.0f, t / kAttack);
    const float release = std::clamp((length - t) / kRelease, 0.0f, 1.0f);
    return attack * release * std::exp(-3.0f * t / length);
}

}  // namespace

std::vector<float> synthesize(const Effect& effect, int sampleRate) {
    if (sampleRate <= 0) return {};
    float end = 0.0f;
    for (const Tone& t : effect.tones) end = std::max(end, t.at + t.seconds);
    const float rate = static_cast<float>(sampleRate);
    std::vector<float> out(static_cast<size_t>(std::ceil(end * rate)) + 1, 0.0f);
    uint32_t noise = 0x9E3779B9u;
    for (const Tone& t : effect.tones) {
        if (t.seconds <= 0.0f) continue;
        const size_t first = static_cast<size_t>(t.at * rate);
        const size_t count = static_cast<size_t>(t.seconds * rate);
        float phase = 0.0f;
        for (size_t k = 0; k < count && first + k < out.size(); ++k) {
            const float time = static_cast<float>(k) / rate;
            const float hz = t.from + (t.to - t.from) * time / t.seconds;
            out[first + k] += t.gain * envelope(time, t.seconds) * oscillate(t.wave, phase, noise);
            phase += hz / rate;
            phase -= std::floor(phase);
        }
    }
    scaleToLoudness(out, sampleRate, effect.loudness);
    return out;
}

}  // namespace th

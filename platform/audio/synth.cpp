#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/audio/loudness.h"

namespace th {

namespace {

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

// The merge plays doors, ten and particles at once: each is quieter than a lone effect, so that
// together they sit at the level of the rest. The merge stands out by its bell and shimmer.
constexpr float kMergePartDb = kEffectLoudnessDb - 4.0f;

// Indexed by Sound.
const std::array<Effect, kSoundCount> kEffects = {{
    {{{{0, 0.05f, 900, 700, Wave::Sine, 0.30f}}}},      // press
    {{{{0, 0.07f, 420, 640, Wave::Triangle, 0.30f}}}},  // pickup
    {{{{0, 0.09f, 520, 380, Wave::Triangle, 0.32f}, {0, 0.03f, 0, 0, Wave::Noise, 0.06f}}}},
    {{{{0, 0.16f, 200, 140, Wave::Square, 0.16f},
       {0.08f, 0.14f, 170, 120, Wave::Square, 0.14f}}}},  // refuse
    {{{{0, 0.14f, 330, 330, Wave::Square, 0.12f},
       {0.16f, 0.2f, 262, 262, Wave::Square, 0.12f}}}},  // notten
    {{{{0, 0.35f, 110, 70, Wave::Triangle, 0.30f}, {0, 0.3f, 0, 0, Wave::Noise, 0.05f}}},
     kMergePartDb},  // doors
    // A struck bell per note: the fundamental and its inharmonic partial at 2.76 times.
    {{{{0, 0.3f, 523, 523, Wave::Sine, 0.25f},
       {0, 0.2f, 1443, 1443, Wave::Sine, 0.08f},
       {0.09f, 0.3f, 659, 659, Wave::Sine, 0.25f},
       {0.09f, 0.2f, 1819, 1819, Wave::Sine, 0.08f},
       {0.18f, 0.45f, 784, 784, Wave::Sine, 0.25f},
       {0.18f, 0.3f, 2164, 2164, Wave::Sine, 0.08f}}},
     kMergePartDb},  // ten
    {{{{0, 0.3f, 0, 0, Wave::Noise, 0.06f},
       {0.02f, 0.3f, 1800, 2600, Wave::Sine, 0.10f},
       {0.08f, 0.25f, 2400, 3400, Wave::Sine, 0.07f}}},
     kMergePartDb - 2.0f},  // particles
    {{{{0, 0.08f, 1319, 1319, Wave::Sine, 0.22f},
       {0.04f, 0.12f, 1760, 1760, Wave::Sine, 0.18f}}}},  // diamond
    {{{{0, 0.2f, 440, 880, Wave::Triangle, 0.25f}}}},     // multiplier
    // A soft wooden tick rather than a beep: it repeats every pulse of the last seconds.
    {{{{0, 0.06f, 1200, 1100, Wave::Triangle, 0.20f}, {0, 0.02f, 0, 0, Wave::Noise, 0.04f}}},
     kEffectLoudnessDb - 3.0f},  // lowtime
    {{{{0, 0.25f, 392, 392, Wave::Triangle, 0.28f},
       {0.25f, 0.25f, 330, 330, Wave::Triangle, 0.28f},
       {0.5f, 0.5f, 262, 220, Wave::Triangle, 0.28f}}}},  // timesup
    {{{{0, 0.15f, 523, 523, Wave::Triangle, 0.26f},
       {0.13f, 0.15f, 659, 659, Wave::Triangle, 0.26f},
       {0.26f, 0.15f, 784, 784, Wave::Triangle, 0.26f},
       {0.39f, 0.5f, 1047, 1047, Wave::Triangle, 0.26f}}}},  // cleared
    {{{{0, 0.3f, 150, 90, Wave::Triangle, 0.25f},
       {0.2f, 0.4f, 784, 1175, Wave::Sine, 0.2f},
       {0.2f, 0.35f, 0, 0, Wave::Noise, 0.05f}}}},  // chest
    {{{{0, 0.4f, 180, 720, Wave::Square, 0.10f}, {0, 0.4f, 183, 730, Wave::Sine, 0.15f}}}},
    {{{{0, 0.5f, 2000, 1200, Wave::Sine, 0.12f}, {0, 0.45f, 0, 0, Wave::Noise, 0.06f}}}},
    // Two bright pings, the second a fourth higher: a coin dropping on the pile.
    {{{{0, 0.06f, 1976, 1976, Wave::Sine, 0.22f},
       {0.05f, 0.14f, 2637, 2637, Wave::Sine, 0.22f},
       {0.05f, 0.1f, 5274, 5274, Wave::Sine, 0.05f}}}},  // coin
}};

constexpr float kAttack = 0.004f;
constexpr float kRelease = 0.012f;
constexpr float kTwoPi = 6.28318530718f;

float oscillate(Wave wave, float phase, uint32_t& noise) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            // Expects a phase in 0..1: it gives 1 at 0, -1 at 0.5 and rises back to 1.
            return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        case Wave::Square:
            // Softened edges: a hard square buzzes on small speakers.
            return std::tanh(4.0f * std::sin(kTwoPi * phase));
        case Wave::Noise:
            // Relies on unsigned wraparound; the caller keeps the state, so successive samples
            // differ.
            noise = noise * 1664525u + 1013904223u;
            // The shift leaves 24 bits, 0 to 16777215, which the division maps to -1 up to just
            // below 1.
            return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    }
    return 0.0f;
}

// Linear attack, exponential decay, a linear release down to exactly zero at the end.
float envelope(float t, float length) {
    // Starting from zero avoids a click. Halfway through a tone the decay alone has brought it to
    // about 0.22, and at the end to about 0.05, which the release takes down to zero.
    const float attack = std::min(1.0f, t / kAttack);
    const float release = std::clamp((length - t) / kRelease, 0.0f, 1.0f);
    return attack * release * std::exp(-3.0f * t / length);
}

}  // namespace

std::vector<float> synthesize(Sound sound, int sampleRate) {
    const auto i = static_cast<size_t>(sound);
    if (i >= kEffects.size() || sampleRate <= 0) return {};
    const Effect& effect = kEffects[i];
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

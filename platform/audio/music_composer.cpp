#include "platform/audio/music_composer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/audio/loudness.h"

namespace th {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kBars = 8;
constexpr int kBeatsPerBar = 4;

// A chord of three MIDI notes and the bass note under it.
struct Chord {
    std::array<int, 3> notes;
    int bass;
};

// I vi IV V I vi ii V: the last bar's dominant leads back into the first bar's tonic.
constexpr std::array<Chord, kBars> kChords = {{
    {{60, 64, 67}, 48},
    {{60, 64, 69}, 45},
    {{60, 65, 69}, 41},
    {{59, 62, 67}, 43},
    {{60, 64, 67}, 48},
    {{60, 64, 69}, 45},
    {{62, 65, 69}, 50},
    {{59, 62, 67}, 43},
}};

// One melody note per beat, chord tones and their pentatonic neighbours; 0 rests.
constexpr std::array<std::array<int, kBeatsPerBar>, kBars> kMelody = {{
    {72, 76, 79, 76},
    {76, 72, 69, 72},
    {69, 72, 77, 76},
    {74, 71, 67, 74},
    {72, 76, 79, 81},
    {79, 76, 72, 76},
    {74, 77, 81, 77},
    {79, 74, 71, 0},
}};

struct Style {
    float bpm;
    float padGain, bassGain, melodyGain, shakerGain;
    int melodyEvery;   // a melody note on every n-th beat
    float melodyRing;  // seconds
};

constexpr Style kMenu{72.0f, 0.30f, 0.20f, 0.16f, 0.0f, 2, 1.6f};
constexpr Style kLevel{92.0f, 0.22f, 0.26f, 0.20f, 0.025f, 1, 0.7f};

float hz(int midi) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// Adds into the loop with wrap-around, so that a tail past the end sounds at the start.
class Loop {
  public:
    Loop(size_t length, float rate) : out_(length, 0.0f), rate_(rate) {}

    // A soft pad: two slightly detuned sines, slow in and slow out.
    void pad(float at, float seconds, int midi, float gain) {
        const float f = hz(midi);
        each(at, seconds + 0.6f, [&](float t) {
            const float in = std::min(1.0f, t / 0.35f);
            const float out = t < seconds ? 1.0f : std::max(0.0f, 1.0f - (t - seconds) / 0.6f);
            const float v = std::sin(kTwoPi * f * t) + 0.6f * std::sin(kTwoPi * f * 1.003f * t);
            return gain * in * out * v;
        });
    }
    // A plucked note: quick attack, exponential ring; a touch of the octave for brightness.
    void pluck(float at, float ring, int midi, float gain) {
        const float f = hz(midi);
        each(at, ring, [&](float t) {
            const float env = std::min(1.0f, t / 0.006f) * std::exp(-4.0f * t / ring) *
                              std::min(1.0f, (ring - t) / 0.02f);
            const float v = std::sin(kTwoPi * f * t) + 0.25f * std::sin(kTwoPi * 2.0f * f * t);
            return gain * env * v;
        });
    }
    // A round bass note.
    void bass(float at, float seconds, int midi, float gain) {
        const float f = hz(midi);
        each(at, seconds, [&](float t) {
            const float env = std::min(1.0f, t / 0.02f) * std::exp(-1.5f * t / seconds) *
                              std::min(1.0f, (seconds - t) / 0.05f);
            return gain * env * std::sin(kTwoPi * f * t);
        });
    }
    // A short breath of noise on the off-beat.
    void shaker(float at, float gain, uint32_t& noise) {
        each(at, 0.05f, [&](float t) {
            noise = noise * 1664525u + 1013904223u;
            const float n = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            return gain * std::min(1.0f, t / 0.004f) * std::exp(-60.0f * t) * n;
        });
    }

    std::vector<float> take() { return std::move(out_); }

  private:
    template <typename F>
    void each(float at, float seconds, F&& sample) {
        const size_t first = static_cast<size_t>(at * rate_);
        const size_t count = static_cast<size_t>(seconds * rate_);
        for (size_t k = 0; k < count; ++k)
            out_[(first + k) % out_.size()] += sample(static_cast<float>(k) / rate_);
    }

    std::vector<float> out_;
    float rate_;
};

}  // namespace

std::vector<float> composeMusic(Music music, int sampleRate) {
    if (music == Music::None || sampleRate <= 0) return {};
    const Style& s = music == Music::Menu ? kMenu : kLevel;
    const float rate = static_cast<float>(sampleRate);
    const float beat = 60.0f / s.bpm;
    const float bar = beat * kBeatsPerBar;
    Loop loop(static_cast<size_t>(bar * kBars * rate), rate);
    uint32_t noise = 0x2545F491u;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = kChords[static_cast<size_t>(b)];
        const float at = static_cast<float>(b) * bar;
        for (int note : c.notes) loop.pad(at, bar, note, s.padGain);
        loop.bass(at, bar * 0.5f, c.bass, s.bassGain);
        loop.bass(at + bar * 0.5f, bar * 0.5f, c.bass + (b % 2 ? 7 : 0), s.bassGain * 0.8f);
        for (int k = 0; k < kBeatsPerBar; ++k) {
            const float t = at + static_cast<float>(k) * beat;
            const int note = kMelody[static_cast<size_t>(b)][static_cast<size_t>(k)];
            if (note > 0 && k % s.melodyEvery == 0) loop.pluck(t, s.melodyRing, note, s.melodyGain);
            if (s.shakerGain > 0.0f) loop.shaker(t + beat * 0.5f, s.shakerGain, noise);
        }
    }
    std::vector<float> out = loop.take();
    scaleToLoudness(out, sampleRate, kMusicLoudnessDb);
    return out;
}

}  // namespace th

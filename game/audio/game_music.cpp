#include "game/audio/game_music.h"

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

// A sine wave sample by sample, by turning a unit vector a fixed angle each time: a multiply-add
// in place of a sin() call (the loops take millions of samples, made while the game opens), and
// exact in phase over a note's length, unlike a float sine of a growing angle.
class Sine {
  public:
    Sine(float hz, float rate)
        : cos_(std::cos(kTwoPi * hz / rate)), sin_(std::sin(kTwoPi * hz / rate)) {}
    float next() {
        const double y = y_;
        const double x = x_ * cos_ - y_ * sin_;
        y_ = y_ * cos_ + x_ * sin_;
        x_ = x;
        return static_cast<float>(y);
    }

  private:
    double cos_, sin_, x_ = 1.0, y_ = 0.0;
};

// exp(-perSecond * t) sample by sample.
class Decay {
  public:
    Decay(float perSecond, float rate)
        : factor_(std::exp(-static_cast<double>(perSecond) / rate)) {}
    float next() {
        const double v = value_;
        value_ *= factor_;
        return static_cast<float>(v);
    }

  private:
    double factor_, value_ = 1.0;
};

// Adds into the loop with wrap-around, so that a tail past the end sounds at the start.
class Loop {
  public:
    Loop(size_t length, float rate) : out_(length, 0.0f), rate_(rate) {}

    // A soft pad: two slightly detuned sines, slow in and slow out.
    void pad(float at, float seconds, int midi, float gain) {
        Sine a(hz(midi), rate_), b(hz(midi) * 1.003f, rate_);
        each(at, seconds + 0.6f, [&](float t) {
            const float in = std::min(1.0f, t / 0.35f);
            const float out = t < seconds ? 1.0f : std::max(0.0f, 1.0f - (t - seconds) / 0.6f);
            return gain * in * out * (a.next() + 0.6f * b.next());
        });
    }
    // A plucked note: quick attack, exponential ring; a touch of the octave for brightness.
    void pluck(float at, float ring, int midi, float gain) {
        Sine a(hz(midi), rate_), octave(2.0f * hz(midi), rate_);
        Decay decay(4.0f / ring, rate_);
        each(at, ring, [&](float t) {
            const float env =
                std::min(1.0f, t / 0.006f) * decay.next() * std::min(1.0f, (ring - t) / 0.02f);
            return gain * env * (a.next() + 0.25f * octave.next());
        });
    }
    // A round bass note.
    void bass(float at, float seconds, int midi, float gain) {
        Sine a(hz(midi), rate_);
        Decay decay(1.5f / seconds, rate_);
        each(at, seconds, [&](float t) {
            const float env =
                std::min(1.0f, t / 0.02f) * decay.next() * std::min(1.0f, (seconds - t) / 0.05f);
            return gain * env * a.next();
        });
    }
    // A short breath of noise on the off-beat.
    void shaker(float at, float gain, uint32_t& noise) {
        Decay decay(60.0f, rate_);
        each(at, 0.05f, [&](float t) {
            noise = noise * 1664525u + 1013904223u;
            const float n = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            return gain * std::min(1.0f, t / 0.004f) * decay.next() * n;
        });
    }

    std::vector<float> take() { return std::move(out_); }

  private:
    // Calls `sample` with each sample's time in order, from the first on.
    template <typename F>
    void each(float at, float seconds, F&& sample) {
        const size_t count = static_cast<size_t>(seconds * rate_);
        size_t i = static_cast<size_t>(at * rate_) % out_.size();
        for (size_t k = 0; k < count; ++k) {
            out_[i] += sample(static_cast<float>(k) / rate_);
            if (++i == out_.size()) i = 0;
        }
    }

    std::vector<float> out_;
    float rate_;
};

}  // namespace

std::vector<float> composeMusic(MusicId music, int sampleRate) {
    if ((music != Music::Menu && music != Music::Level) || sampleRate <= 0) return {};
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

void registerGameMusic(SoundCatalogue& sounds) {
    for (MusicId music : {MusicId{Music::Menu}, MusicId{Music::Level}})
        sounds.addLoop(music == Music::Menu ? "menu" : "level",
                       [music](int rate) { return composeMusic(music, rate); });
}

}  // namespace th

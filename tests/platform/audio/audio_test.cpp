// The effects made by code and the mixer that plays them at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound.h"
#include "platform/audio/synth.h"

namespace th {
namespace {

// The rate all clips here are synthesized at, so that a sample count divided by it is a length in
// seconds.
constexpr int kRate = 48000;

// The casts run from 0 to kSoundCount - 1, so the enumerators must stay contiguous from zero. A
// text that is no name gives nullopt, not some default effect.
TEST(audio_Sound, NamesRoundTripAndUnknownNamesAreRefused) {
    for (size_t i = 0; i < kSoundCount; ++i) {
        const auto s = static_cast<Sound>(i);
        EXPECT_EQ(parseSound(soundName(s)), s) << soundName(s);
    }
    for (const char* bad : {"", "Press", "unknown", "ten "})
        EXPECT_EQ(parseSound(bad), std::nullopt);
}

// Every effect is short, within full scale even at its loudest, and starts and ends at silence
// (a jump from or to zero is heard as a click).
TEST(audio_Synth, EveryEffectIsShortQuietAndClickFree) {
    for (size_t i = 0; i < kSoundCount; ++i) {
        const auto s = static_cast<Sound>(i);
        const std::vector<float> clip = synthesize(s, kRate);
        SCOPED_TRACE(soundName(s));
        // More than 960 samples, 20 ms. It is an ASSERT because front, back and the attack loop,
        // which reads up to clip[48], need a clip that long.
        ASSERT_GT(clip.size(), static_cast<size_t>(kRate / 50));
        EXPECT_LE(clip.size(), static_cast<size_t>(kRate) * 3 / 2);
        float peak = 0.0f, rms = 0.0f;
        for (float v : clip) {
            peak = std::max(peak, std::fabs(v));
            rms += v * v;
        }
        rms = std::sqrt(rms / static_cast<float>(clip.size()));
        EXPECT_LT(peak, 0.6f);
        EXPECT_GT(rms, 0.01f) << "audible";
        EXPECT_LT(std::fabs(clip.front()), 0.01f);
        EXPECT_LT(std::fabs(clip.back()), 0.01f);
        float jump = 0.0f;
        // 48 steps are the first millisecond at this rate.
        for (size_t k = 0; k < 48; ++k) jump = std::max(jump, std::fabs(clip[k + 1] - clip[k]));
        EXPECT_LT(jump, 0.1f) << "the attack rises smoothly";
    }
}

TEST(audio_Mixer, SumsClipsKeepsFullScaleAndFreesFinishedVoices) {
    // The lengths make each mix of 64 samples cross one end: b stops at 40 in the first, and a has
    // 100 - 64 = 36 samples left for the second.
    const std::vector<float> a(100, 0.5f), b(40, 0.75f);
    Mixer m;
    ASSERT_TRUE(m.start(a));
    ASSERT_TRUE(m.start(b));
    // The buffer starts full of 9 so that a mix which added to it, instead of overwriting it,
    // would show at out[40].
    std::vector<float> out(64, 9.0f);
    m.mix(out.data(), out.size());
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "0.5 + 0.75 is kept at full scale";
    EXPECT_FLOAT_EQ(out[39], 1.0f);
    EXPECT_FLOAT_EQ(out[40], 0.5f) << "b has ended";
    EXPECT_EQ(m.playing(), 1u);
    m.mix(out.data(), out.size());
    EXPECT_FLOAT_EQ(out[35], 0.5f);
    EXPECT_FLOAT_EQ(out[36], 0.0f) << "a has ended";
    EXPECT_EQ(m.playing(), 0u);
}

TEST(audio_Mixer, ABurstOfOneEffectPlaysOnceAndFullVoicesDropTheNewClip) {
    const std::vector<float> clip(1000, 0.1f);
    Mixer m;
    // The second argument is the least distance in samples between two starts of one clip: 0
    // samples in is refused, 100 is accepted.
    EXPECT_TRUE(m.start(clip, 100));
    EXPECT_FALSE(m.start(clip, 100)) << "the same clip, just begun";
    std::vector<float> out(100);
    m.mix(out.data(), out.size());
    EXPECT_TRUE(m.start(clip, 100)) << "the first is 100 samples in";

    // Separate buffers, so that no start is taken for a repeat of another. The clip that finds no
    // free voice is refused and the count stays at kVoices.
    std::vector<std::vector<float>> clips(Mixer::kVoices, std::vector<float>(10, 0.01f));
    Mixer full;
    for (const auto& c : clips) EXPECT_TRUE(full.start(c));
    EXPECT_FALSE(full.start(clip));
    EXPECT_EQ(full.playing(), Mixer::kVoices);
}

}  // namespace
}  // namespace th

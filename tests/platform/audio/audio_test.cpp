// The effects and music made by code, and the mixer and deck that play them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/loudness.h"
#include "platform/audio/mixer.h"
#include "platform/audio/music_composer.h"
#include "platform/audio/music_deck.h"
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

TEST(audio_Loudness, IsTheLoudestFiftyMillisecondsInDecibelsOfFullScale) {
    std::vector<float> clip(kRate, 0.0f);
    EXPECT_EQ(loudnessDb(clip, kRate), -120.0f) << "silence";
    EXPECT_EQ(loudnessDb({}, kRate), -120.0f);
    // A tenth of a second of a full-scale sine in a second of silence: a sine's RMS is -3 dB.
    for (int k = 0; k < kRate / 10; ++k)
        clip[static_cast<size_t>(k + kRate / 2)] = std::sin(6.2831853f * 1000.0f * k / kRate);
    EXPECT_NEAR(loudnessDb(clip, kRate), -3.01f, 0.05f);
    for (float& v : clip) v *= 0.1f;
    EXPECT_NEAR(loudnessDb(clip, kRate), -23.01f, 0.05f) << "a tenth is 20 dB down";
}

// The mix: a lone effect, and the merge's three effects played together, sit within a few dB of
// each other, so that no effect startles and none is lost; the low-time tick, heard every pulse of
// the last seconds, may be softer but not louder.
TEST(audio_Synth, EveryEffectAndTheMergeSitWithinTheMixWindow) {
    constexpr float kWindowDb = 3.0f;
    const auto loudness = [](std::initializer_list<Sound> together) {
        std::vector<float> mix;
        for (Sound s : together) {
            const std::vector<float> clip = synthesize(s, kRate);
            mix.resize(std::max(mix.size(), clip.size()), 0.0f);
            for (size_t k = 0; k < clip.size(); ++k) mix[k] += clip[k];
        }
        return loudnessDb(mix, kRate);
    };
    const std::vector<Sound> mergeParts = {Sound::Doors, Sound::TenModel, Sound::Particles};
    for (size_t i = 0; i < kSoundCount; ++i) {
        const auto s = static_cast<Sound>(i);
        if (std::find(mergeParts.begin(), mergeParts.end(), s) != mergeParts.end()) {
            EXPECT_LT(loudness({s}), kEffectLoudnessDb) << soundName(s) << " alone is a part";
            continue;
        }
        const float db = loudness({s});
        EXPECT_LE(db, kEffectLoudnessDb + kWindowDb) << soundName(s);
        EXPECT_GE(db, kEffectLoudnessDb - kWindowDb) << soundName(s);
    }
    EXPECT_NEAR(loudness({Sound::Doors, Sound::TenModel, Sound::Particles}), kEffectLoudnessDb,
                kWindowDb)
        << "the merge";
    EXPECT_LE(loudness({Sound::LowTime}), kEffectLoudnessDb);
}

// Each loop is long enough not to tire, sits well under the effects, and joins its end to its
// start without a jump; the menu loop is the calmer (slower) of the two.
TEST(audio_Music, LoopsAreQuietSeamlessAndTheMenuIsCalmer) {
    EXPECT_TRUE(composeMusic(Music::None, kRate).empty());
    const std::vector<float> menu = composeMusic(Music::Menu, kRate);
    const std::vector<float> level = composeMusic(Music::Level, kRate);
    for (const std::vector<float>* loop : {&menu, &level}) {
        ASSERT_GE(loop->size(), static_cast<size_t>(kRate) * 15);
        EXPECT_NEAR(loudnessDb(*loop, kRate), kMusicLoudnessDb, 0.1f);
        EXPECT_LE(kMusicLoudnessDb, kEffectLoudnessDb - 8.0f);
        float jump = 0.0f;
        for (size_t k = 1; k < loop->size(); ++k)
            jump = std::max(jump, std::fabs((*loop)[k] - (*loop)[k - 1]));
        EXPECT_LT(std::fabs(loop->front() - loop->back()), 2.0f * jump + 1e-4f) << "no seam";
    }
    EXPECT_GT(menu.size(), level.size()) << "the same bars at a slower tempo";
}

TEST(audio_MusicDeck, LoopsCrossfadesAndFadesToSilence) {
    const std::vector<float> a(10, 0.5f), b(7, -0.25f);
    MusicDeck deck(4);
    std::vector<float> out(12, 0.0f);
    deck.select(&a);
    deck.mixInto(out.data(), out.size());
    EXPECT_FLOAT_EQ(out[0], 0.125f) << "fading in over four samples";
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    EXPECT_FLOAT_EQ(out[11], 0.5f) << "round the loop again";

    deck.select(&b);
    std::fill(out.begin(), out.end(), 0.0f);
    deck.mixInto(out.data(), out.size());
    EXPECT_FLOAT_EQ(out[0], 0.75f * 0.5f + 0.25f * -0.25f) << "a out, b in";
    EXPECT_FLOAT_EQ(out[4], -0.25f) << "a is gone";
    EXPECT_EQ(deck.selected(), &b);

    deck.select(nullptr);
    std::fill(out.begin(), out.end(), 0.0f);
    deck.mixInto(out.data(), out.size());
    EXPECT_FLOAT_EQ(out[5], 0.0f) << "silent once faded";
    std::vector<float> loud(3, 0.9f);
    deck.select(&a);
    deck.mixInto(loud.data(), loud.size());
    EXPECT_FLOAT_EQ(loud[2], 1.0f) << "kept at full scale";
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

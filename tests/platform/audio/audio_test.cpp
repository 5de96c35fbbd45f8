// The list of effects, the music made by code, and the mixer and deck that play them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/loudness.h"
#include "platform/audio/mixer.h"
#include "platform/audio/music_deck.h"
#include "platform/audio/sound_catalogue.h"
#include "platform/audio/synth.h"

namespace th {
namespace {

constexpr int kRate = 48000;

// The platform's press is there from the start; a game's sounds follow it, by name.
TEST(audio_SoundCatalogue, StartsWithThePressAndTakesMoreByName) {
    SoundCatalogue sounds;
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds.find("press"), kPressSound);
    EXPECT_EQ(sounds.name(kPressSound), "press");
    EXPECT_GT(sounds.make(kPressSound, kRate).size(), static_cast<size_t>(kRate / 50));

    const auto tone = [](float level) {
        return [level](int rate) { return std::vector<float>(static_cast<size_t>(rate), level); };
    };
    const SoundId beep = sounds.add("beep", tone(0.1f));
    EXPECT_EQ(beep, 1);
    EXPECT_EQ(sounds.add("beep", tone(0.2f)), beep) << "a name given again keeps its id";
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds.make(beep, 10), std::vector<float>(10, 0.2f));
    EXPECT_EQ(sounds.names(), (std::vector<std::string>{"press", "beep"}));
    EXPECT_EQ(sounds.find("Beep"), std::nullopt);
    EXPECT_EQ(sounds.name(7), "unknown");
    EXPECT_TRUE(sounds.make(7, kRate).empty());
    EXPECT_TRUE(sounds.make(beep, 0).empty());

    // Loops have ids of their own, the silence of no music first.
    EXPECT_EQ(sounds.loopCount(), 1u);
    EXPECT_EQ(sounds.findLoop("none"), kNoMusic);
    EXPECT_TRUE(sounds.makeLoop(kNoMusic, kRate).empty());
    EXPECT_EQ(sounds.addLoop("hum", tone(0.05f)), 1);
    EXPECT_EQ(sounds.makeLoop(1, 4), std::vector<float>(4, 0.05f));
    EXPECT_TRUE(sounds.makeLoop(2, kRate).empty());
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
    const std::vector<float> a(100, 0.5f), b(40, 0.75f);
    Mixer m;
    ASSERT_TRUE(m.start(a));
    ASSERT_TRUE(m.start(b));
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
    EXPECT_TRUE(m.start(clip, 100));
    EXPECT_FALSE(m.start(clip, 100)) << "the same clip, just begun";
    std::vector<float> out(100);
    m.mix(out.data(), out.size());
    EXPECT_TRUE(m.start(clip, 100)) << "the first is 100 samples in";

    std::vector<std::vector<float>> clips(Mixer::kVoices, std::vector<float>(10, 0.01f));
    Mixer full;
    for (const auto& c : clips) EXPECT_TRUE(full.start(c));
    EXPECT_FALSE(full.start(clip));
    EXPECT_EQ(full.playing(), Mixer::kVoices);
}

}  // namespace
}  // namespace th

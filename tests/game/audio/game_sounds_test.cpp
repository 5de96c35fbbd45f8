// The game's effects and music as the devices make them: every effect short, within full scale
// and click-free, all sitting together in the mix, and the loops quiet and seamless.
#include "game/audio/game_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/audio/game_music.h"
#include "platform/audio/loudness.h"
#include "platform/audio/synth.h"

namespace th {
namespace {

constexpr int kRate = 48000;

const SoundCatalogue& gameSounds() {
    static const SoundCatalogue sounds = [] {
        SoundCatalogue s;
        registerGameSounds(s);
        return s;
    }();
    return sounds;
}

TEST(GameSounds, SitAtTheirIdsUnderTheirNames) {
    const SoundCatalogue& sounds = gameSounds();
    ASSERT_EQ(sounds.size(), static_cast<size_t>(Sound::End));
    const std::pair<SoundId, const char*> some[] = {
        {Sound::Press, "press"},          {Sound::PickUp, "pickup"}, {Sound::TenModel, "ten"},
        {Sound::LevelCleared, "cleared"}, {Sound::Coin, "coin"},
    };
    for (const auto& [id, name] : some) {
        EXPECT_EQ(sounds.find(name), id) << name;
        EXPECT_EQ(sounds.name(id), name);
    }
}

// Every effect is short, within full scale even at its loudest, and starts and ends at silence
// (a jump from or to zero is heard as a click).
TEST(GameSounds, EveryEffectIsShortQuietAndClickFree) {
    const SoundCatalogue& sounds = gameSounds();
    for (SoundId s = 0; s < sounds.size(); ++s) {
        const std::vector<float> clip = sounds.make(s, kRate);
        SCOPED_TRACE(sounds.name(s));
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
        for (size_t k = 0; k < 48; ++k) jump = std::max(jump, std::fabs(clip[k + 1] - clip[k]));
        EXPECT_LT(jump, 0.1f) << "the attack rises smoothly";
    }
}

// The mix: a lone effect, and the merge's three effects played together, sit within a few dB of
// each other, so that no effect startles and none is lost; the low-time tick, heard every pulse of
// the last seconds, may be softer but not louder.
TEST(GameSounds, EveryEffectAndTheMergeSitWithinTheMixWindow) {
    const SoundCatalogue& sounds = gameSounds();
    constexpr float kWindowDb = 3.0f;
    const auto loudness = [&](std::initializer_list<SoundId> together) {
        std::vector<float> mix;
        for (SoundId s : together) {
            const std::vector<float> clip = sounds.make(s, kRate);
            mix.resize(std::max(mix.size(), clip.size()), 0.0f);
            for (size_t k = 0; k < clip.size(); ++k) mix[k] += clip[k];
        }
        return loudnessDb(mix, kRate);
    };
    const std::vector<SoundId> mergeParts = {Sound::Doors, Sound::TenModel, Sound::Particles};
    for (SoundId s = 0; s < sounds.size(); ++s) {
        if (std::find(mergeParts.begin(), mergeParts.end(), s) != mergeParts.end()) {
            EXPECT_LT(loudness({s}), kEffectLoudnessDb) << sounds.name(s) << " alone is a part";
            continue;
        }
        const float db = loudness({s});
        EXPECT_LE(db, kEffectLoudnessDb + kWindowDb) << sounds.name(s);
        EXPECT_GE(db, kEffectLoudnessDb - kWindowDb) << sounds.name(s);
    }
    EXPECT_NEAR(loudness({Sound::Doors, Sound::TenModel, Sound::Particles}), kEffectLoudnessDb,
                kWindowDb)
        << "the merge";
    EXPECT_LE(loudness({Sound::LowTime}), kEffectLoudnessDb);
}

// Each loop is long enough not to tire, sits well under the effects, and joins its end to its
// start without a jump; the menu loop is the calmer (slower) of the two.
TEST(GameMusic, LoopsAreQuietSeamlessAndTheMenuIsCalmer) {
    SoundCatalogue sounds;
    registerGameMusic(sounds);
    EXPECT_EQ(sounds.findLoop("menu"), Music::Menu);
    EXPECT_EQ(sounds.findLoop("level"), Music::Level);
    EXPECT_TRUE(sounds.makeLoop(Music::None, kRate).empty());
    const std::vector<float> menu = sounds.makeLoop(Music::Menu, kRate);
    const std::vector<float> level = sounds.makeLoop(Music::Level, kRate);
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

}  // namespace
}  // namespace th

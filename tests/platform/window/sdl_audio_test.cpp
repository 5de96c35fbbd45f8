// The sound device on SDL's silent driver: it opens, plays every effect and many at once, and the
// world's sink swap keeps the player's setting.
#include "platform/window/sdl_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/world/world.h"

namespace th {
namespace {

TEST(SdlAudio, PlaysEveryEffectOnTheSilentDriverAndKeepsTheSetting) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    World world;
    world.soundCatalogue().add(
        "tone", [](int rate) { return std::vector<float>(size_t(rate) / 20, 0.1f); });
    world.sounds().setEnabled(false);
    world.setSounds(std::make_unique<SdlAudio>(world.soundCatalogue()));
    auto& audio = static_cast<SdlAudio&>(world.sounds());
    EXPECT_FALSE(audio.enabled()) << "sound off stays off on the device";
    if (!audio.available()) GTEST_SKIP() << "SDL's dummy audio driver does not open";
    EXPECT_GT(audio.sampleRate(), 0);
    audio.setEnabled(true);
    for (int round = 0; round < 3; ++round)
        for (SoundId i = 0; i <= world.soundCatalogue().size(); ++i) audio.play(i);  // and one past
    SDL_Delay(30);
    world.setSounds(std::make_unique<NullSounds>());
}

}  // namespace
}  // namespace th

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
    world.sounds().setEnabled(false);
    world.setSounds(std::make_unique<SdlAudio>());
    auto& audio = static_cast<SdlAudio&>(world.sounds());
    EXPECT_FALSE(audio.enabled()) << "sound off stays off on the device";
    if (!audio.available()) GTEST_SKIP() << "SDL's dummy audio driver does not open";
    EXPECT_GT(audio.sampleRate(), 0);
    audio.setEnabled(true);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < kSoundCount; ++i) audio.play(static_cast<Sound>(i));
    SDL_Delay(30);
    world.setSounds(std::make_unique<NullSounds>());
}

}  // namespace
}  // namespace th

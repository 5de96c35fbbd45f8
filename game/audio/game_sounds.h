// The game's sound effects: their ids, in the order registerGameSounds adds them after the
// platform's press, and their recipes (game_sounds.cpp).
#pragma once

#include <cstddef>

#include "platform/audio/sound.h"
#include "platform/audio/sound_catalogue.h"

namespace th {

// Ids convert to SoundId: world.sounds().play(Sound::Place).
struct Sound {
    enum : SoundId {
        Press = kPressSound,  // a UI button
        PickUp,               // a piece lifted
        Place,                // a piece sent into a slot
        Refuse,               // a piece thrown back out of the slot area
        NotTen,               // the not-ten sign
        Doors,                // the merge doors
        TenModel,             // the ten model shown
        Particles,            // the merge's particle bursts
        Diamond,              // one diamond arriving at its counter
        MultiplierUp,         // the multiplier rising
        LowTime,              // the clock's low-time pulse
        TimesUp,
        LevelCleared,
        ChestOpen,
        Magnet,
        Freeze,
        Coin,  // one coin of a chest landing on the coin counter
        End,
    };
};
inline constexpr size_t kGameSoundCount = Sound::End - Sound::PickUp;

// Adds "pickup", "place", "refuse", "notten", "doors", "ten", "particles", "diamond",
// "multiplier", "lowtime", "timesup", "cleared", "chest", "magnet", "freeze" and "coin" at the
// ids above; the catalogue must hold the platform's press alone.
void registerGameSounds(SoundCatalogue& sounds);

}  // namespace th

#include "game/audio/game_sounds.h"

#include <array>

#include "platform/audio/synth.h"

namespace th {

namespace {

// The merge plays doors, ten and particles at once: each is quieter than a lone effect, so that
// together they sit at the level of the rest. The merge stands out by its bell and shimmer.
constexpr float kMergePartDb = kEffectLoudnessDb - 4.0f;

// In the order of Sound, from PickUp on (the press is the platform's).
const std::array<Effect, kGameSoundCount> kEffects = {{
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

constexpr std::array<const char*, kGameSoundCount> kNames = {
    "pickup",     "place",   "refuse",  "notten",  "doors", "ten",    "particles", "diamond",
    "multiplier", "lowtime", "timesup", "cleared", "chest", "magnet", "freeze",    "coin",
};

}  // namespace

void registerGameSounds(SoundCatalogue& sounds) {
    for (size_t i = 0; i < kGameSoundCount; ++i) {
        const Effect& effect = kEffects[i];
        sounds.add(kNames[i], [&effect](int rate) { return synthesize(effect, rate); });
    }
}

}  // namespace th

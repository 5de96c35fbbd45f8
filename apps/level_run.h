// One level played by the bot from the main menu, as a player would, with what it came to.
// Shared by --play-level (which tells it as it goes) and --verify-levels (which tables it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/bot/bot_pace.h"
#include "platform/world/world.h"

namespace th {

class SessionRecorder;

struct LevelResult {
    int level = 0;
    std::string pace;
    uint64_t seed = 0;
    bool cleared = false;
    bool timeUp = false;
    std::string problem;         // why the level could not be played, or empty
    float startSeconds = -1.0f;  // on the clock when play began; -1 without a clock
    float secondsLeft = -1.0f;   // on the clock when the level was cleared
    int pieces = 0;              // at the start
    int merges = 0, bounces = 0, unreachable = 0, magnets = 0, freezes = 0;
    int diamonds = -1;  // on the level-cleared panel once its count settled; -1 when not cleared
    double gameSeconds = 0.0;  // simulated, menus included
};

struct LevelRunOptions {
    BotPace pace;
    uint64_t seed = 1;  // the bot's own randomness
    // After the win: press "next" and return to the main menu.
    bool pressNext = false;
    std::function<void(const std::string&)> say;  // a line per event, or nothing
    SessionRecorder* recorder = nullptr;
};

// Gets the world ready to play `level` without touching the player's progress: the store becomes
// a copy in memory whose "Level" is the level to start from, and the analytics a recording.
// Level 3 carries the clock of level 2 (it is not re-armed), so for 3 that is level 2.
void preparePlay(World& world, int level);

// From the main menu, after preparePlay: for level 3 the bot first clears level 2 and moves on.
LevelResult playLevel(World& world, int level, const LevelRunOptions& options);

}  // namespace th

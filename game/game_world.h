// The game's world as every host starts it: the game's component types, the UI taking presses
// before the scene (the world keeps its UiHitTester), the host's sinks and store, and the scene.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/world/world.h"

namespace th {

struct GameWorldSetup {
    WorldOptions world;
    std::filesystem::path scene;
    bool echo = false;  // the debug log to stderr as it is written
    // The host's store, analytics and sinks, set on the world (with its log at hand) before the
    // scene loads; without it the world keeps its in-memory store and recording sinks.
    std::function<void(World&)> prepare;
};

// Null when the scene cannot be loaded, after the log's lines (the reason among them) have
// reached stderr; echoed lines are not printed twice.
std::unique_ptr<World> makeGameWorld(const GameWorldSetup& setup);
// Its two halves, for a host that spreads its start over frames: the world with the host's
// setup, then its scene (false as above when it cannot be loaded).
std::unique_ptr<World> makeEmptyGameWorld(const GameWorldSetup& setup);
bool loadGameScene(World& world, const GameWorldSetup& setup);

}  // namespace th

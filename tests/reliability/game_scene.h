// The authored game scene in a world of its own, for the tests that play it in-process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th::test {

// The flow of the loaded game scene, or null when it did not load; the stored level is `level`.
inline UIManager* loadGameScene(World& world, int level) {
    registerGameTypes(world);
    if (!loadScene(world, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/game.json"))
        return nullptr;
    const auto flows = world.scene().componentsOfType(UIManager::Type());
    if (flows.size() != 1) return nullptr;
    world.store().setInt("Level", level);
    return static_cast<UIManager*>(flows[0]);
}

// A positive whole number from the environment, else `fallback`.
inline int countFromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace th::test

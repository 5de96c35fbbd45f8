// The game scene loaded into a world for benchmarks: device-like sinks that keep nothing (the
// recording ones of a test world would grow with every event) and a capped log.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "game/game_world.h"

namespace th::bench {

class DiscardAnalytics final : public Analytics {
  public:
    void gameStarted(const std::string&) override {}
    void gameFinished(bool, int, const std::string&) override {}
};

// Null when assets/scenes/game.json does not load.
inline std::unique_ptr<World> gameWorld() {
    GameWorldSetup setup;
    setup.scene = std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/game.json";
    setup.prepare = [](World& world) {
        world.setHaptics(std::make_unique<NullHaptics>());
        world.setSounds(std::make_unique<NullSounds>());
        world.setAnalytics(std::make_unique<DiscardAnalytics>());
        world.log().capacity = 1000;
    };
    return makeGameWorld(setup);
}

}  // namespace th::bench

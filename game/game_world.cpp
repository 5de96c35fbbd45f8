/*
 * Builds a world in two steps, first the empty world with types, press blocker and host setup,
 * then the scene, and offers both steps in one call. The order matters: types and the host's store
 * must be in place before the scene loads.
 */
#include "game/game_world.h"

#include <cstdio>
#include <string>

#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"

namespace th {

std::unique_ptr<World> makeEmptyGameWorld(const GameWorldSetup& setup) {
    auto world = std::make_unique<World>(setup.world);
    // Set first, so that lines logged by the steps below are echoed too.
    world->log().echo = setup.echo;
    registerGameTypes(*world);
    world->setPointerBlocker(std::make_unique<UiHitTester>(*world));
    if (setup.prepare) setup.prepare(*world);
    return world;
}

bool loadGameScene(World& world, const GameWorldSetup& setup) {
    if (loadScene(world, setup.scene)) return true;
    if (!world.log().echo)
        for (const std::string& line : world.log().since(0))
            std::fprintf(stderr, "%s\n", line.c_str());
    return false;
}

std::unique_ptr<World> makeGameWorld(const GameWorldSetup& setup) {
    auto world = makeEmptyGameWorld(setup);
    // On failure the local pointer still owns the world and destroys it on return.
    return loadGameScene(*world, setup) ? std::move(world) : nullptr;
}

}  // namespace th

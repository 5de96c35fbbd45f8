#include "game/game_world.h"

#include <cstdio>
#include <string>

#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"

namespace th {

std::unique_ptr<World> makeGameWorld(const GameWorldSetup& setup) {
    auto world = std::make_unique<World>(setup.world);
    world->log().echo = setup.echo;
    registerGameTypes(world->types());
    world->setPointerBlocker(std::make_unique<UiHitTester>(*world));
    if (setup.prepare) setup.prepare(*world);
    if (!loadScene(*world, setup.scene)) {
        if (!world->log().echo)
            for (const std::string& line : world->log().since(0))
                std::fprintf(stderr, "%s\n", line.c_str());
        return nullptr;
    }
    return world;
}

}  // namespace th

// Registers every game component type and the game's meshes, so that the scene file can name
// them.
#pragma once

#include "platform/world/world.h"

namespace th {

void registerGameTypes(World& world);

}  // namespace th

// Tells each piece that comes to lie on a slot, one line per placement, so that a page's console
// (and a test that reads it) follows the play: "placed LevelRoot/Tutorial/Piece1_3 (3) on slot 1".
#pragma once

#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/world/world.h"

namespace th {

class PlacementLog {
  public:
    // The placements since the last call, in slot order (slots by their thisSlotsRank).
    std::vector<std::string> update(World& world);

  private:
    std::vector<ObjectRef> held_;  // what each slot held at the last call
};

}  // namespace th

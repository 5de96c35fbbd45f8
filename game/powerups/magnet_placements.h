// The landing points of the pieces the magnet power-up takes; sits on the magnet template.
#pragma once

#include <vector>

#include "platform/scene/scene.h"

namespace th {

class MagnetPlacements : public ComponentOf<MagnetPlacements> {
  public:
    std::vector<ObjectRef> placements;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<MagnetPlacements>& t);
};

}  // namespace th

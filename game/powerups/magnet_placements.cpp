/*
 * Builds the component's type record once, on first use, and registers its list of points by name.
 */
#include "game/powerups/magnet_placements.h"

namespace th {

const TypeInfo& MagnetPlacements::Type() {
    static const TypeInfo t = makeTypeInfo<MagnetPlacements>("MagnetPlacements");
    return t;
}

void MagnetPlacements::describe(TypeBuilder<MagnetPlacements>& t) {
    t.field("placements", &MagnetPlacements::placements);
}

}  // namespace th

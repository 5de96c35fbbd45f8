// The progress keys as the menus and labels show them. A save may hold values the game never
// writes (edited by hand with valid row checks, or set by the driver's `store set`): a level
// outside the levels that exist, a negative count. Each is named in one warning, and the game goes
// on with the nearest sound value instead of a menu whose PLAY does nothing or a label of "-5".
#pragma once

#include "game/level/progress.h"

namespace th {

class World;

// The stored level within 0 to `levelCount` - 1; a level outside is written back clamped.
int storedLevel(World& world, int levelCount);
// A stored count (coins, diamonds, freezes, magnets) for a label: a negative one shows as 0 and
// stays stored as it is.
int shownCount(World& world, ProgressKey key);

}  // namespace th

#include "game/game_types.h"

namespace th {

void registerGameTypes(TypeRegistry& types) { (void)types; }

}  // namespace th

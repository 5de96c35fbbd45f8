// Registers every game component type, so that the scene file can name them.
#pragma once

#include "platform/scene/type_info.h"

namespace th {

void registerGameTypes(TypeRegistry& types);

}  // namespace th

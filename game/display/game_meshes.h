// The game's own meshes beside the platform's shapes: the digits and "10" (game/pieces/
// glyph_meshes.h), the tiles and their digits (game/pieces/tile_meshes.h), the diamond, the magnet and the merge's doors, registered under the names
// scene files give them.
#pragma once

#include "platform/visual/mesh_catalogue.h"
#include "platform/visual/mesh_data.h"

namespace th {

void registerGameMeshes(MeshCatalogue& meshes);

gfx::MeshData makeDiamond();  // girdle diameter 1 at y = 0.1, table up, culet at y = -0.5
// Horseshoe in the x-y plane, opening down (-y): 0.76 wide, 0.93 high, 0.22 deep.
gfx::MeshData makeMagnet(gfx::Detail detail = gfx::Detail::Full);
gfx::MeshData makeMagnetTips(gfx::Detail detail = gfx::Detail::Full);  // below Magnet's legs
// Hinged on its left edge: x from 0 (hinge) to 0.5, y from -0.5 to 0.5, 0.1 deep, knobs to 0.18.
gfx::MeshData makeDoor();

}  // namespace th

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
// One wing of the merge box's lid, lying flat: x from 0 (its hinged outer edge) to 0.98 (the edge
// that meets the other wing, short of 1 for the seam), z from -0.5 to 0.5, y from 0 (underside)
// to 0.09 (its framed top). The handle, hinges and corner plates are DoorMetal, drawn over it.
gfx::MeshData makeDoor(gfx::Detail detail = gfx::Detail::Full);
gfx::MeshData makeDoorMetal(gfx::Detail detail = gfx::Detail::Full);

}  // namespace th

// Tiled pieces: a family that a player tells apart by its outline. A hexagonal tile (one corner
// towards the glyph's top) carries a raised digit drawn in a colour of its own, so that the
// digit reads on any tile colour and the family colour and pattern stay on the tile around it.
// Same axes as the glyph pieces (game/pieces/glyph_meshes.h): the face is +z, the digit's top +y.
#pragma once

#include <vector>

#include "platform/visual/mesh_data.h"
#include "platform/visual/primitive_meshes.h"

namespace th {

inline constexpr gfx::SlabShape kTileShape{6, 0.5f, 0.07f, 0.2f, 0.05f};
// The digit on a tile, in the tile's units: its height (a glyph piece's is 1) and thickness.
inline constexpr float kTileDigitScale = 0.64f, kTileDigitDepthScale = 0.5f;

gfx::MeshData makeTile(gfx::Detail detail = gfx::Detail::Full);
// 1..9, raised on the tile's face; others give an empty mesh.
gfx::MeshData makeTileDigit(int digit, gfx::Detail detail = gfx::Detail::Full);
// Boxes for a tile's compound collider (tile and raised digit), the same for every digit.
std::vector<gfx::Box> tileColliderBoxes();

}  // namespace th

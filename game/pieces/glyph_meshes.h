// The pieces' glyphs: the digits 1 to 9 and the "10" of a merge. A glyph is drawn in the x-y
// plane (1 unit high, y from -0.5 to 0.5) and extruded along z into a slab kDigitDepth thick with
// rounded edges; it reads correctly from the +z side, so a piece lying face up has its local +z
// turned to world up.
#pragma once

#include <vector>

#include "platform/visual/mesh_data.h"

namespace th {

inline constexpr float kDigitHeight = 1.0f;
inline constexpr float kDigitDepth = 0.3f;
// 6 and 9 carry a bar this far below the glyph's 1 unit, so that they are told apart turned.
inline constexpr float kTurnBarDrop = 0.14f;

// 1..9; others give an empty mesh.
gfx::MeshData makeDigit(int digit, gfx::Detail detail = gfx::Detail::Full);
// "10", about 1.2 wide.
gfx::MeshData makeTen(gfx::Detail detail = gfx::Detail::Full);

// Boxes approximating a digit's glyph for a compound collider, at most seven, in the mesh's
// local units; 10 gives the boxes of the "10" glyph. Other values give none.
std::vector<gfx::Box> digitColliderBoxes(int digit);

}  // namespace th

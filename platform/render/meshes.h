// Procedural meshes, built on the CPU (no OpenGL here). Every mesh is an indexed triangle list,
// counter-clockwise seen from outside, made of closed surfaces unless noted, about one unit big
// and centred on the origin unless noted.
//
// Digits and "10": the glyph is drawn in the x-y plane (1 unit high, y from -0.5 to 0.5) and
// extruded along z into a slab kDigitDepth thick with rounded edges; it reads correctly from the
// +z side, so a piece lying face up has its local +z turned to world up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/render_list.h"

namespace th::gfx {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// An axis-aligned box in a mesh's local space.
struct Box {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.0f};
};

// Coarse versions of the swept shapes (digits, "10", magnet) keep their outline with a fraction
// of the triangles, for shadow maps and distant pieces; other shapes have one detail only.
enum class Detail : uint8_t { Full, Coarse };

inline constexpr float kDigitHeight = 1.0f;
inline constexpr float kDigitDepth = 0.3f;
// 6 and 9 carry a bar this far below the glyph's 1 unit, so that they are told apart turned.
inline constexpr float kTurnBarDrop = 0.14f;

MeshData makeBox();         // unit cube
MeshData makeRoundedBox();  // unit cube, edges rounded with radius 0.12
MeshData makeSphere();      // diameter 1
MeshData makeCylinder();    // diameter 1, y from -0.5 to 0.5
MeshData makeCone();        // base diameter 1 at y = -0.5, apex at y = 0.5
MeshData makeTorus();       // in the x-z plane; outer diameter 1, tube diameter 0.3
MeshData makePlane();       // x and z from -0.5 to 0.5 at y = 0, one-sided facing +y
MeshData makeDigit(int digit, Detail detail = Detail::Full);  // 1..9; others give an empty mesh
MeshData makeTen(Detail detail = Detail::Full);               // "10", about 1.2 wide
MeshData makeDiamond();  // girdle diameter 1 at y = 0.1, table up, culet at y = -0.5
MeshData makeMagnet(Detail detail = Detail::Full);  // horseshoe, 0.76 wide, 0.93 high, 0.22 deep
MeshData makeMagnetTips(Detail detail = Detail::Full);  // the pole tips below Magnet's legs
MeshData makeDoor();  // x from 0 (hinge) to 0.5, y from -0.5 to 0.5, 0.1 deep, knobs to 0.18
MeshData makeMesh(MeshKind kind, int digit = 0, Detail detail = Detail::Full);

// Boxes approximating a digit's glyph for a compound collider, at most seven, in the mesh's
// local units; 10 gives the boxes of the "10" glyph. Other values give none.
std::vector<Box> digitColliderBoxes(int digit);

// Smallest box holding every vertex (zero box for an empty mesh).
Box meshBounds(const MeshData& mesh);

// The axis-aligned box holding a box under a transform.
Box transformBox(const Box& box, const Mat4& transform);

}  // namespace th::gfx

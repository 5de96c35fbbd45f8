// The platform's own shapes, each about one unit big and centred on the origin.
#pragma once

#include "platform/visual/mesh_data.h"

namespace th::gfx {

MeshData makeBox();         // unit cube
MeshData makeRoundedBox();  // unit cube, edges rounded with radius 0.12
// A box of `size` whose edges are rounded with `radius` (at most half its thinnest side), each
// rounding in `cornerSegments` steps: bevelled parts that catch the light along their edges.
MeshData makeRoundedBox(Vec3 size, float radius, int cornerSegments = 4);
MeshData makeSphere();    // diameter 1
MeshData makeCylinder();  // diameter 1, y from -0.5 to 0.5
MeshData makeCone();      // base diameter 1 at y = -0.5, apex at y = 0.5
MeshData makeTorus();     // in the x-z plane; outer diameter 1, tube diameter 0.3
MeshData makePlane();     // x and z from -0.5 to 0.5 at y = 0, one-sided facing +y

// A tile: a regular polygon in the x-y plane, one corner at +y, extruded along z.
struct SlabShape {
    int sides = 6;               // 3 and up
    float radius = 0.5f;         // centre to corner before the corners are rounded
    float cornerRadius = 0.08f;  // rounds the corners of the outline
    float depth = 0.2f;          // along z, centred on 0
    float edgeRadius = 0.05f;    // rounds the rim between the faces and the sides
};
MeshData makeSlab(const SlabShape& shape, Detail detail = Detail::Full);

}  // namespace th::gfx

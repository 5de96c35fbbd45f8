/*
 * Describes MeshRenderer to the type system: its type name, five fields and the value names of its
 * two enums.
 */
#include "platform/visual/mesh_renderer.h"

namespace th {

// Same order as the enumerators: Digit is value 4 and stands at index 4, so both lists must change
// together.
std::vector<std::string> enumNames(MeshKind) {
    return {"Box", "Sphere", "Cylinder", "Plane", "Digit", "Ten", "Diamond", "Magnet", "Door"};
}

std::vector<std::string> enumNames(SurfacePattern) { return {"Plain", "Stripes", "Dots", "Checker", "Rings"}; }

const TypeInfo& MeshRenderer::Type() {
    static const TypeInfo t = makeTypeInfo<MeshRenderer>("MeshRenderer");
    return t;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("digit", &MeshRenderer::digit)
        .field("color", &MeshRenderer::color)
        .field("pattern", &MeshRenderer::pattern)
        .field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace th

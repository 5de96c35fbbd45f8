/*
 * Supplies the type information of MeshRenderer: its name and its fields, each registered with a
 * member pointer.
 */
#include "platform/visual/mesh_renderer.h"

namespace th {

std::vector<std::string> enumNames(SurfacePattern) {
    // The unnamed argument only selects the overload; the names follow the order of
    // SurfacePattern's enumerators.
    return {"Plain", "Stripes", "Dots", "Checker", "Rings", "Grid"};
}

const TypeInfo& MeshRenderer::Type() {
    static const TypeInfo t = makeTypeInfo<MeshRenderer>("MeshRenderer");
    return t;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.nameField("mesh", &MeshRenderer::mesh, "meshes")
        .field("digit", &MeshRenderer::digit)
        .field("color", &MeshRenderer::color)
        .field("pattern", &MeshRenderer::pattern)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("emissive", &MeshRenderer::emissive);
}

}  // namespace th

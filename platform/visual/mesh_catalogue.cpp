/*
 * Stores mesh entries in a vector whose index is the MeshId; names are found by a linear scan, and
 * since entries are appended or overwritten but never removed or moved to another index, an id
 * stays valid.
 */
#include "platform/visual/mesh_catalogue.h"

#include "platform/visual/primitive_meshes.h"

namespace th {

namespace {

MeshEntry primitive(std::string name, gfx::MeshData (*make)()) {
    MeshEntry e;
    e.name = std::move(name);
    e.build = [make](int, gfx::Detail) { return make(); };
    return e;
}

}  // namespace

MeshCatalogue::MeshCatalogue() {
    // The order of these calls sets the ids and must match kBoxMesh = 0 to kPlaneMesh = 6 in the
    // header.
    add(primitive("Box", gfx::makeBox));
    add(primitive("RoundedBox", gfx::makeRoundedBox));
    add(primitive("Sphere", gfx::makeSphere));
    add(primitive("Cylinder", gfx::makeCylinder));
    add(primitive("Cone", gfx::makeCone));
    add(primitive("Torus", gfx::makeTorus));
    MeshEntry plane = primitive("Plane", gfx::makePlane);
    plane.floor = true;
    add(std::move(plane));
}

MeshId MeshCatalogue::add(MeshEntry entry) {
    if (const std::optional<MeshId> id = find(entry.name)) {
        entries_[*id] = std::move(entry);
        return *id;
    }
    // Growing the vector may move its entries, so a reference from at() must not be held across
    // add().
    entries_.push_back(std::move(entry));
    return static_cast<MeshId>(entries_.size() - 1);
}

std::optional<MeshId> MeshCatalogue::find(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<MeshId>(i);
    return std::nullopt;
}

std::vector<std::string> MeshCatalogue::names() const {
    std::vector<std::string> out;
    for (const MeshEntry& e : entries_) out.push_back(e.name);
    return out;
}

std::optional<MeshId> MeshCatalogue::overlayOf(MeshId id) const {
    const std::string& overlay = entries_[id].overlay;
    return overlay.empty() ? std::nullopt : find(overlay);
}

}  // namespace th

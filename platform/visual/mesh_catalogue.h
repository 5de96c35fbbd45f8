// The one list of meshes the platform can draw: by name (as scene files and MeshRenderer name
// them) to CPU geometry. The platform's own shapes are registered when a catalogue is made, at
// the ids below; a game adds its own. The render list carries the ids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/visual/mesh_data.h"

namespace th {

using MeshId = uint16_t;

// The platform's shapes (primitive_meshes.h gives their sizes and axes).
inline constexpr MeshId kBoxMesh = 0, kRoundedBoxMesh = 1, kSphereMesh = 2, kCylinderMesh = 3,
                        kConeMesh = 4, kTorusMesh = 5, kPlaneMesh = 6;

struct MeshEntry {
    using Build = std::function<gfx::MeshData(int variant, gfx::Detail)>;
    MeshEntry() = default;
    MeshEntry(std::string n, int v, Build b)
        : name(std::move(n)), variants(v), build(std::move(b)) {}

    std::string name;
    // A family of meshes under one name, chosen by a variant number from 1 to `variants` (the
    // digit of a numbered piece); 0 for a single mesh, which is built with variant 0.
    int variants = 0;
    Build build;
    bool glyph = false;  // drawn with a solid face and a darker rim
    bool floor = false;  // receives shadows but casts none, drawn after what stands on it
    // Another entry drawn over this one in its own colour (bare metal on a painted body); one
    // with variants is drawn in the variant of the object's digit (the digit on a tile).
    std::string overlay;
    Vec3 overlayColor{1.0f};
};

class MeshCatalogue {
  public:
    MeshCatalogue();

    // A name given again replaces the entry and keeps its id.
    MeshId add(MeshEntry entry);
    std::optional<MeshId> find(std::string_view name) const;
    const MeshEntry& at(MeshId id) const { return entries_[id]; }
    size_t size() const { return entries_.size(); }
    std::vector<std::string> names() const;
    // The entry drawn over `id`, if it has one that is registered.
    std::optional<MeshId> overlayOf(MeshId id) const;

  private:
    std::vector<MeshEntry> entries_;
};

}  // namespace th

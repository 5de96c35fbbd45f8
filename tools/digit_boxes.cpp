// Prints the collider boxes of the glyph meshes' digits 1 to 9 and of a tile as JSON, for
// tools/gen_pieces.py:
// {"1": [{"center": [x, y, z], "halfExtents": [x, y, z]}, ...], ..., "tile": [...]}
#include <cstdio>
#include <vector>

#include "game/pieces/glyph_meshes.h"
#include "game/pieces/tile_meshes.h"

namespace {

void print(const char* name, const std::vector<th::gfx::Box>& boxes, bool first) {
    std::printf("%s\"%s\": [", first ? "" : ", ", name);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        std::printf("%s{\"center\": [%g, %g, %g], \"halfExtents\": [%g, %g, %g]}", i ? ", " : "",
                    b.center.x, b.center.y, b.center.z, b.halfExtents.x, b.halfExtents.y,
                    b.halfExtents.z);
    }
    std::printf("]");
}

}  // namespace

int main() {
    std::printf("{");
    for (int d = 1; d <= 9; ++d) {
        const char name[2] = {static_cast<char>('0' + d), 0};
        print(name, th::digitColliderBoxes(d), d == 1);
    }
    print("tile", th::tileColliderBoxes(), false);
    std::printf("}\n");
}

// Prints the glyph meshes' collider boxes of the digits 1 to 9 as JSON, for tools/gen_pieces.py:
// {"1": [{"center": [x, y, z], "halfExtents": [x, y, z]}, ...], ...}
#include <cstdio>

#include "game/pieces/glyph_meshes.h"

int main() {
    std::printf("{");
    for (int d = 1; d <= 9; ++d) {
        std::printf("%s\"%d\": [", d > 1 ? ", " : "", d);
        const auto boxes = th::digitColliderBoxes(d);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto& b = boxes[i];
            std::printf("%s{\"center\": [%g, %g, %g], \"halfExtents\": [%g, %g, %g]}",
                        i ? ", " : "", b.center.x, b.center.y, b.center.z, b.halfExtents.x,
                        b.halfExtents.y, b.halfExtents.z);
        }
        std::printf("]");
    }
    std::printf("}\n");
}

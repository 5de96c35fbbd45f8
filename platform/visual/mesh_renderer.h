// What a scene object looks like: a mesh of the world's catalogue with a colour and a surface
// pattern. The renderer draws every active MeshRenderer at its object's world transform.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

// Surface patterns let colour-blind players tell the piece families apart.
enum class SurfacePattern { Plain, Stripes, Dots, Checker, Rings, Grid };
std::vector<std::string> enumNames(SurfacePattern);

class MeshRenderer : public ComponentOf<MeshRenderer> {
  public:
    std::string mesh = "Box";  // a name in World::meshes()
    int digit = 1;             // the variant of a mesh family ("Digit": 1..9)
    Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    SurfacePattern pattern = SurfacePattern::Plain;
    bool castShadows = true;
    // 0 lit as usual .. 1 its flat colour whatever the light: a glow that shadows do not dim.
    float emissive = 0.0f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace th

// What a scene object looks like: a built-in mesh with a colour and a surface pattern. The
// renderer draws every active MeshRenderer at its object's world transform.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

enum class MeshKind { Box, Sphere, Cylinder, Plane, Digit, Ten, Diamond, Magnet, Door };
std::vector<std::string> enumNames(MeshKind);

// Surface patterns let colour-blind players tell the piece families apart.
enum class SurfacePattern { Plain, Stripes, Dots, Checker, Rings };
std::vector<std::string> enumNames(SurfacePattern);

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    MeshKind mesh = MeshKind::Box;
    int digit = 1;  // for MeshKind::Digit, 1..9
    Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    SurfacePattern pattern = SurfacePattern::Plain;
    bool castShadows = true;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace th

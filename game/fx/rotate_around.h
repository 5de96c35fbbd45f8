// Spins its object endlessly: a relative, linear, forever-restarting local-rotation tween that
// adds `rotation` (full angles, 360 is one whole turn) every `rotationTime` seconds.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class RotateAround : public ComponentOf<RotateAround> {
  public:
    Vec3 rotation{0.0f};  // Euler degrees added by one turn
    float rotationTime = 0.0f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<RotateAround>& t);

    void start() override;
};

}  // namespace th

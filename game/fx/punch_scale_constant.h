// Pulses its object with back-to-back punch-scale tweens (vibrato 2, elasticity 1).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class PunchScaleConstant : public ComponentOf<PunchScaleConstant> {
  public:
    Vec3 punchScale{0.0f};
    float punchTime = 1.0f;
    bool punchScaled = false;  // a pulse is running

    static const TypeInfo& Type();
    static void describe(TypeBuilder<PunchScaleConstant>& t);

    void update() override;
};

}  // namespace th

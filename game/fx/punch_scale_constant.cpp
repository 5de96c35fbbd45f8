/*
 * Starts a punch tween from update whenever none is running. punchScaled is the lock between the
 * two sides: update sets it before starting the tween, and the completion callback clears it, so
 * the next update begins another pulse.
 */
#include "game/fx/punch_scale_constant.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& PunchScaleConstant::Type() {
    static const TypeInfo t = makeTypeInfo<PunchScaleConstant>("PunchScaleConstant");
    return t;
}

void PunchScaleConstant::describe(TypeBuilder<PunchScaleConstant>& t) {
    t.field("punchScale", &PunchScaleConstant::punchScale)
        .field("punchTime", &PunchScaleConstant::punchTime)
        .field("punchScaled", &PunchScaleConstant::punchScaled);
}

void PunchScaleConstant::update() {
    if (punchScaled) return;
    punchScaled = true;
    world()
        .tweens()
        .punchScale(objectRef(), punchScale, punchTime, 2, 1.0f)
        .onComplete([self = Ref<PunchScaleConstant>(this)] {
            if (PunchScaleConstant* p = self.get()) p->punchScaled = false;
        });
}

}  // namespace th

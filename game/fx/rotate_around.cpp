/*
 * Starts one endless relative tween and leaves the motion to it, so no update is needed. A
 * rotation of 360 about one axis ends where it began, which hides the restart.
 */
#include "game/fx/rotate_around.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& RotateAround::Type() {
    static const TypeInfo t = makeTypeInfo<RotateAround>("RotateAround");
    return t;
}

void RotateAround::describe(TypeBuilder<RotateAround>& t) {
    t.field("rotation", &RotateAround::rotation).field("rotationTime", &RotateAround::rotationTime);
}

void RotateAround::start() {
    world()
        .tweens()
        .localRotate(objectRef(), rotation, rotationTime)
        .setRelative()
        .setEase(Ease::Linear)
        .setLoops(-1, LoopType::Restart);
}

}  // namespace th

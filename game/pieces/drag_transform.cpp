/*
 * Drags an object by writing its position through the shared transform-mode functions, with the
 * body's vertical position frozen meanwhile. The press lifts first and takes the grab offset when
 * the lift ends; drag events then place the object from those values. The freeze is removed by
 * onPointerUp or fixedStep, whichever sees the release first.
 */
#include "game/pieces/drag_transform.h"

#include <string>

#include "game/pieces/drag_common.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& DragTransform::Type() {
    static const TypeInfo t = makeTypeInfo<DragTransform>("DragTransform");
    return t;
}

void DragTransform::describe(TypeBuilder<DragTransform>& t) {
    t.field("rb", &DragTransform::rb)
        .field("limitFps", &DragTransform::limitFps)
        .field("fps", &DragTransform::fps)
        .field("yHeight", &DragTransform::yHeight)
        .field("dist", &DragTransform::dist)
        .field("startPos", &DragTransform::startPos)
        .field("posX", &DragTransform::posX)
        .field("posZ", &DragTransform::posZ)
        .field("posY", &DragTransform::posY)
        .field("lastPos", &DragTransform::lastPos)
        .field("dragRotation", &DragTransform::dragRotation)
        .field("bounceOnce", &DragTransform::bounceOnce)
        .field("xLeftRestriction", &DragTransform::xLeftRestriction)
        .field("xRightRestriction", &DragTransform::xRightRestriction)
        .field("zNearRestriction", &DragTransform::zNearRestriction)
        .field("zFarRestriction", &DragTransform::zFarRestriction);
}

void DragTransform::start() {
    if (!limitFps) return;
    // Tested before either rate field is written, so an fps of 0 leaves both as they were.
    if (fps <= 0) {
        world().log()("DragTransform on " + object().path() + ": fps is " + std::to_string(fps) +
                      "; expected a positive frame rate, the frame rate is left alone");
        return;
    }
    FrameRate& rate = world().frameRate();
    rate.vSyncCount = 0;
    rate.targetFrameRate = fps;
}

void DragTransform::onPointerDown() {
    // The setup waits for the lift because it stores the height that later steps keep. A pointer
    // at 410 over an object at screen x 400 gives posX 10, so a pointer at 450 aims at 440.
    drag::lift(*this, yHeight, [self = Ref<DragTransform>(this)] {
        if (DragTransform* me = self.get()) drag::transformPressSetup(*me, me->rb.get());
    });
}

void DragTransform::onPointerDrag() {
    drag::holdHeight(rb.get());
    drag::transformDragStep(*this);
}

void DragTransform::onPointerUp() {
    drag::setConstraints(rb.get(), RigidbodyConstraints::None);
}

void DragTransform::fixedStep() {
    if (world().input().pointerReleased())
        drag::setConstraints(rb.get(), RigidbodyConstraints::None);
}

}  // namespace th

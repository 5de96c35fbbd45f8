/*
 * Drags an object by asking its rigid body to move instead of writing the position. The press
 * fixes the depth and the grab offset, and each drag event builds its target from them, so the
 * press has to come first. Without a camera or a body a drag event moves nothing.
 */
#include "game/pieces/drag_move_position.h"

#include "game/pieces/drag_common.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& DragMovePosition::Type() {
    static const TypeInfo t = makeTypeInfo<DragMovePosition>("DragMovePosition");
    return t;
}

void DragMovePosition::describe(TypeBuilder<DragMovePosition>& t) {
    t.field("rb", &DragMovePosition::rb)
        .field("screenPoint", &DragMovePosition::screenPoint)
        .field("offset", &DragMovePosition::offset)
        .field("xOffset", &DragMovePosition::xOffset)
        .field("yOffset", &DragMovePosition::yOffset)
        .field("zOffset", &DragMovePosition::zOffset)
        .field("xLeftRestriction", &DragMovePosition::xLeftRestriction)
        .field("xRightRestriction", &DragMovePosition::xRightRestriction)
        .field("zNearRestriction", &DragMovePosition::zNearRestriction)
        .field("zFarRestriction", &DragMovePosition::zFarRestriction)
        .field("kinematic", &DragMovePosition::kinematic);
}

void DragMovePosition::onPointerDown() {
    kinematic = true;
    World& w = world();
    Camera* cam = w.mainCamera();
    if (!cam) return;
    const Vec3 at = object().position();
    screenPoint = cam->worldToScreen(at, w.screenSize());
    const Vec2 pointer = w.input().pointerPosition();
    const Vec3 grab = cam->screenToWorld(
        Vec3(pointer.x + xOffset, pointer.y + yOffset, screenPoint.z + zOffset), w.screenSize());
    // With xOffset, yOffset and zOffset at 0, an object at x 2 grabbed at x 1.5 gets an offset of
    // 0.5, so a pointer later at x 3 asks for x 3.5.
    offset = at + Vec3(xOffset, yOffset, zOffset) - grab;
}

void DragMovePosition::onPointerDrag() {
    kinematic = true;
    World& w = world();
    Camera* cam = w.mainCamera();
    if (!cam || !rb) return;
    const Vec2 pointer = w.input().pointerPosition();
    const Vec3 to =
        cam->screenToWorld(Vec3(pointer.x, pointer.y, screenPoint.z), w.screenSize()) + offset;
    // Clamping comes after the offset is added: x 3.5 in a box from -3 to 3 becomes 3.
    rb->movePosition(drag::clampToBox(*this, to));
}

void DragMovePosition::onPointerUp() {
    kinematic = false;
}

}  // namespace th

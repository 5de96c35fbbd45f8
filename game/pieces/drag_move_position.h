// A drag controller that moves the object through the physics: while held it asks the rigid body
// to move to the point under the pointer (at the press depth, keeping the grab offset) at the
// next physics step, with x and z inside the box. The height is not held.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class RigidBody;

class DragMovePosition : public ComponentOf<DragMovePosition> {
  public:
    Ref<RigidBody> rb;       // authored
    Vec3 screenPoint{0.0f};  // screen point of the object at the press (pixels, depth)
    Vec3 offset{0.0f};       // world offset of the object from the grab point, fixed at the press
    // Added to the object's world position and to the pointer (x, y) and depth (z) when the grab
    // offset is taken.
    float xOffset = 0.0f, yOffset = 0.0f, zOffset = 0.0f;
    float xLeftRestriction = 0.0f, xRightRestriction = 0.0f, zNearRestriction = 0.0f,
          zFarRestriction = 0.0f;
    bool kinematic = false;  // true while held; the body itself is not switched

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DragMovePosition>& t);

    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;
};

}  // namespace th

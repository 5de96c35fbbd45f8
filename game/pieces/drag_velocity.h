// The drag controller of every numbered piece. It moves the piece only through its rigid body's
// velocity (every physics step), lifts it to a carrying height, turns it to a carrying rotation,
// enlarges it while held and settles it back to its own scale when let go.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class RigidBody;

class DragVelocity : public ComponentOf<DragVelocity> {
  public:
    float distanceFromCamera = 0.0f;
    Ref<RigidBody> rb;
    float dragMultiplier = 10.0f;
    float yHeight = 0.0f;
    float yHeightTime = 0.0f;
    bool isBeingDragged = false;
    Vec3 dragRotation{0.0f};  // Euler degrees
    float rotationTime = 0.0f;
    Vec3 originalScale{0.0f};
    Vec3 dragScale{0.0f};
    float dragScaleTime = 0.0f;
    float originalScaleTime = 0.0f;
    float maxSpeed = 0.0f;
    bool dropTheObject = false;
    bool hasPlacedToSlot = false;
    ObjectRef thisObjectsSlot;  // written by the slots, read by nobody here
    Vec3 pos{0.0f};
    ObjectRef cursor;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DragVelocity>& t);

    void start() override;
    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;
    void fixedStep() override;

    // Caps the rigid body's speed at maxSpeed, keeping its direction.
    void LimitVelocity();
    void Play(HapticType vibrationType);
    // The carrying rotation, and whether the piece already has it (signed quaternion dot).
    Quat dragTarget() const;
    bool atDragRotation() const;

  private:
    // Let go at once (press or drag while dropTheObject is set).
    void drop();
    void onLifted();
};

}  // namespace th

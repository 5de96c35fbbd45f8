// A drag controller for any object with a rigid body and a collider (the pieces use
// DragVelocity). At the press it lifts the object to yHeight and holds that height; while held it
// either steers the body's velocity toward the pointer (dragWithRigidbody) or sets the position
// under the pointer inside the x/z box (transform mode), turning the object to dragRotation. A
// light haptic marks the press and the release.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class RigidBody;

class Drag : public ComponentOf<Drag> {
  public:
    float distanceFromCamera = 0.0f;  // measured at each press, rigid-body mode
    Ref<RigidBody> rb;                // the object's own, taken when it starts
    float dragMultiplier = 10.0f;     // velocity per unit of distance to the pointer point
    bool isDraggable = true;
    float yHeight = 0.0f;
    bool isBeingDragged = false;
    bool isFlicked = false;   // read by no operation
    bool hasSlot = false;     // read by no operation
    Vec3 dragRotation{0.0f};  // Euler degrees
    bool dragWithRigidbody = false;
    Vec3 dist{0.0f};      // screen point of the object at the press (pixels, depth)
    Vec3 startPos{0.0f};  // world position at the press, after the lift
    float posX = 0.0f, posZ = 0.0f, posY = 0.0f;  // grab offset from the pointer, in screen space
    Vec3 lastPos{0.0f};                           // last unclamped point of transform mode
    bool bounceOnce = false;                      // read by no operation
    // The box of transform mode, in world x and z.
    float xLeftRestriction = 0.0f, xRightRestriction = 0.0f, zNearRestriction = 0.0f,
          zFarRestriction = 0.0f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Drag>& t);

    void start() override;
    void update() override;
    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;

    void Play(HapticType vibrationType);
    // Lets go when the pointer is no longer held down (a release that missed the object).
    void CheckMousePosition();

  private:
    void pressSetup();
};

}  // namespace th

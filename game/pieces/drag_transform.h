// A drag controller that sets the position directly: at the press it lifts the object to yHeight
// and holds that height; while held the object stays under the pointer, inside the x/z box,
// turning to dragRotation. No haptics. It can also cap the frame rate when its object starts.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class RigidBody;

class DragTransform : public ComponentOf<DragTransform> {
  public:
    Ref<RigidBody> rb;  // authored
    bool limitFps = false;
    int fps = 30;  // frame-rate target applied at start when limitFps is set
    float yHeight = 0.0f;
    Vec3 dist{0.0f};      // screen point of the object at the press (pixels, depth)
    Vec3 startPos{0.0f};  // world position at the press, after the lift
    float posX = 0.0f, posZ = 0.0f, posY = 0.0f;  // grab offset from the pointer, in screen space
    Vec3 lastPos{0.0f};                           // last unclamped point
    Vec3 dragRotation{0.0f};                      // Euler degrees
    bool bounceOnce = false;                      // read by no operation
    float xLeftRestriction = 0.0f, xRightRestriction = 0.0f, zNearRestriction = 0.0f,
          zFarRestriction = 0.0f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DragTransform>& t);

    void start() override;
    void fixedStep() override;
    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;
};

}  // namespace th

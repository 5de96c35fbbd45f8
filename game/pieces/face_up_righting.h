// Turns a resting piece that the player cannot read (on its edge, on its back, or lying with its
// digit turned too far) gently back face up and upright, as seen through the main camera. The
// heap stays a physical heap: a piece that leans on another but reads is left as it lies, and a
// piece that is held, slotted, or still moving is never touched.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class RigidBody;

class FaceUpRighting : public ComponentOf<FaceUpRighting> {
  public:
    Ref<RigidBody> rb;
    Vec3 faceUp{0.0f};               // Euler degrees of the piece lying face up, reading upright
    float startFaceAngle = 45.0f;    // degrees: righting starts beyond this face angle...
    float startScreenAngle = 50.0f;  // ...or this lean of the glyph on the screen
    float keepTurn = 15.0f;          // degrees about the vertical the righted piece may keep
    float restSpeed = 3.0f;    // units/s and radians/s below which the piece counts as at rest
    float restTime = 0.05f;    // seconds at rest before righting starts
    float turnSpeed = 720.0f;  // degrees/s of the righting turn
    float giveUpTime = 1.5f;   // seconds after which a blocked righting waits for rest again

    static const TypeInfo& Type();
    static void describe(TypeBuilder<FaceUpRighting>& t);

    void fixedStep() override;
    bool isRighting() const { return righting_ > 0.0f; }

  private:
    // The face-up rotation nearest to `current`: its turn about the vertical, clamped.
    Quat target(Quat current) const;
    float rested_ = 0.0f;                // seconds at rest
    float righting_ = 0.0f;              // seconds into the righting turn, 0 while not righting
    int failures_ = 0;                   // turns in a row that gave up
    Quat seen_{0.0f, 0.0f, 0.0f, 0.0f};  // the rotation last looked at; none at first
};

}  // namespace th

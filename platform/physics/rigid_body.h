// A body simulated by the physics facility (physics.h).
//
// Its shape is made of the Collider components on its object and on descendants that have no
// nearer RigidBody. The body's origin, and its centre of mass, is its object's origin. The
// operations below act at the next physics step; what they read is the state after the last one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

// FreezePositionY holds the height while x and z move and the body still turns; FreezeRotation
// holds the rotation; FreezeAll holds every position and rotation.
enum class RigidbodyConstraints { None, FreezePositionY, FreezeRotation, FreezeAll };
std::vector<std::string> enumNames(RigidbodyConstraints);

// Force and Acceleration act during the next step (a force is divided by the mass);
// Impulse and VelocityChange change the velocity at once (an impulse is divided by the mass).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class RigidBody : public ComponentOf<RigidBody> {
  public:
    float mass = 1.0f;
    float drag = 0.0f;  // linear damping, 1/s: each step scales the velocity by 1 / (1 + drag dt)
    float angularDrag = 0.05f;
    // Coulomb friction, 0 or more; a contact uses the product of its two sides' frictions.
    float friction = 0.6f;
    bool useGravity = true;
    // Moved only by its transform and movePosition; pushes dynamic bodies, is never pushed.
    bool isKinematic = false;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<RigidBody>& t);

    Vec3 velocity() const { return motion_.velocity; }
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const { return motion_.angularVelocity; }  // radians/s, world axes
    void setAngularVelocity(Vec3 w);
    // As simulated at the last step; the object's position until the body is first simulated.
    Vec3 position() const;
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // At the next step: a kinematic body moves there (pushing what is in the way), a dynamic one
    // is placed there.
    void movePosition(Vec3 position);
    RigidbodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints c) { constraints_ = c; }
    void wakeUp();
    bool isSleeping() const { return motion_.sleeping; }

  private:
    friend class Physics;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;

    // Commands for the next step and the state read back after the last one. A copy of the
    // component (a template instantiated) starts at rest.
    struct Motion {
        Motion() = default;
        Motion(const Motion&) {}
        Motion& operator=(const Motion&) = delete;

        Vec3 velocity{0.0f};
        Vec3 angularVelocity{0.0f};
        Vec3 position{0.0f};
        Vec3 force{0.0f};         // summed Force-mode forces
        Vec3 acceleration{0.0f};  // summed Acceleration-mode forces
        std::optional<Vec3> move;
        bool velocitySet = false;
        bool angularVelocitySet = false;
        bool wake = false;
        bool sleeping = false;
        bool simulated = false;
    };
    Motion motion_;
};

}  // namespace th

/*
 * Records what the game asks of a body and touches no simulation itself: requests gather in
 * motion_ with flags for the next step to apply. Velocities are stored at once, so they read back
 * before that step. Forces add up, while a later velocity or move replaces an earlier one.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

namespace th {

std::vector<std::string> enumNames(RigidbodyConstraints) {
    return {"None", "FreezePositionY", "FreezeRotation", "FreezeAll"};
}

const TypeInfo& RigidBody::Type() {
    static const TypeInfo t = makeTypeInfo<RigidBody>("RigidBody");
    return t;
}

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("friction", &RigidBody::friction)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("constraints", &RigidBody::constraints_)
        .op("WakeUp", &RigidBody::wakeUp);
}

void RigidBody::setVelocity(Vec3 v) {
    motion_.velocity = v;
    motion_.velocitySet = true;
    motion_.sleeping = false;
}

void RigidBody::setAngularVelocity(Vec3 w) {
    motion_.angularVelocity = w;
    motion_.angularVelocitySet = true;
    motion_.sleeping = false;
}

Vec3 RigidBody::position() const {
    return motion_.simulated ? motion_.position : object().position();
}

// Impulses build on the stored velocity, so several before one step add up: with mass 2 and speed
// 1, two impulses of 4 give 3, then 5. A kinematic body ignores the call and isn't marked awake.
void RigidBody::addForce(Vec3 force, ForceMode mode) {
    if (isKinematic) return;
    // The simulation reports a bad mass and uses 1 in its place; so does this.
    const float m = std::isfinite(mass) && mass > 0.0f ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force:
            // Summed undivided, as the mass is applied during the step.
            motion_.force += force;
            break;
        case ForceMode::Acceleration:
            motion_.acceleration += force;
            break;
        case ForceMode::Impulse:
            setVelocity(motion_.velocity + force / m);
            break;
        case ForceMode::VelocityChange:
            setVelocity(motion_.velocity + force);
            break;
    }
    motion_.sleeping = false;
}

void RigidBody::movePosition(Vec3 position) {
    motion_.move = position;
}

void RigidBody::wakeUp() {
    // The flag asks the step to wake the body; isSleeping() turns false already.
    motion_.wake = true;
    motion_.sleeping = false;
}

}  // namespace th

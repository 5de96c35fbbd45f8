#include "game/pieces/drag_common.h"

#include <glm/geometric.hpp>

namespace th::drag {

float clampToBox(float v, float low, float high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

bool atRotation(const Object& object, Vec3 eulerDegrees) {
    return glm::dot(object.rotation(), eulerToQuat(eulerDegrees)) > 0.999999f;
}

void turnTo(Component& c, Vec3 eulerDegrees) {
    c.world().tweens().rotate(c.objectRef(), eulerToQuat(eulerDegrees), kTurnTime);
}

void lift(Component& c, float height, std::function<void()> then) {
    Tween t = c.world().tweens().moveY(c.objectRef(), height, 0.0f);
    if (then) t.onComplete(std::move(then));
}

void setConstraints(RigidBody* body, RigidbodyConstraints constraints) {
    if (!body || body->constraints() == constraints) return;
    body->setConstraints(constraints);
    body->wakeUp();
}

void holdHeight(RigidBody* body) {
    if (!body) return;
    body->setConstraints(RigidbodyConstraints::FreezePositionY);
    // Held still by its transform, a body would count as at rest and fall asleep in the air,
    // and then hang there when let go.
    body->wakeUp();
}

}  // namespace th::drag

#include "game/pieces/face_up_righting.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/pieces/drag_velocity.h"
#include "game/pieces/glyph_view.h"
#include "platform/camera/camera.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

namespace {

// Degrees from the target: a turn starts only beyond kStartAngle and is done within kDoneAngle.
constexpr float kStartAngle = 5.0f;
constexpr float kDoneAngle = 3.0f;
// Turns that may give up in a row before the piece waits to be moved: a few, as a neighbour
// settling may free it.
constexpr int kTries = 3;
// |cos| of half of 2 degrees: a resting piece turned less than that since it was last looked at.
const float kUnturned = std::cos(1.0f * kDegToRad);
// 1/s: the share of the remaining angle turned per second near the end.
constexpr float kApproach = 10.0f;

}  // namespace

const TypeInfo& FaceUpRighting::Type() {
    static const TypeInfo t = makeTypeInfo<FaceUpRighting>("FaceUpRighting");
    return t;
}

void FaceUpRighting::describe(TypeBuilder<FaceUpRighting>& t) {
    t.field("rb", &FaceUpRighting::rb)
        .field("faceUp", &FaceUpRighting::faceUp)
        .field("startFaceAngle", &FaceUpRighting::startFaceAngle)
        .field("startScreenAngle", &FaceUpRighting::startScreenAngle)
        .field("keepTurn", &FaceUpRighting::keepTurn)
        .field("restSpeed", &FaceUpRighting::restSpeed)
        .field("restTime", &FaceUpRighting::restTime)
        .field("turnSpeed", &FaceUpRighting::turnSpeed)
        .field("giveUpTime", &FaceUpRighting::giveUpTime);
}

Quat FaceUpRighting::target(Quat current) const {
    const Quat up = eulerToQuat(faceUp);
    const Vec3 want = up * Vec3(0.0f, 1.0f, 0.0f);
    Vec3 has = current * Vec3(0.0f, 1.0f, 0.0f);
    has.y = 0.0f;
    float turn = 0.0f;
    // A piece standing on its end has no turn to keep.
    if (glm::length(has) > 0.2f) {
        const Vec3 h = glm::normalize(has);
        turn = std::atan2(glm::dot(glm::cross(want, h), kWorldUp), glm::dot(want, h)) / kDegToRad;
    }
    turn = std::clamp(turn, -keepTurn, keepTurn);
    return glm::angleAxis(turn * kDegToRad, kWorldUp) * up;
}

void FaceUpRighting::fixedStep() {
    RigidBody* body = rb.get();
    const DragVelocity* drag = object().get<DragVelocity>();
    const bool free = body && !body->isKinematic &&
                      body->constraints() == RigidbodyConstraints::None &&
                      !(drag && (drag->isBeingDragged || drag->hasPlacedToSlot));
    if (!free) {
        rested_ = righting_ = 0.0f;
        failures_ = 0;
        return;
    }
    const float dt = world().time().fixedDeltaTime;
    const Quat current = object().rotation();

    if (righting_ == 0.0f) {
        const bool still = glm::length(body->velocity()) < restSpeed &&
                           glm::length(body->angularVelocity()) < restSpeed;
        rested_ = still ? rested_ + dt : 0.0f;
        // A piece that could not be turned a few times waits until something moves it, so that a
        // heap that holds it fast can fall asleep.
        if (!still) failures_ = 0;
        if (rested_ < restTime || failures_ >= kTries) return;
        // Looked at again only once it has turned: the view costs two projections.
        if (std::abs(glm::dot(current, seen_)) > kUnturned) return;
        seen_ = current;
        const Camera* camera = world().mainCamera();
        if (!camera) return;
        const GlyphView view =
            glyphView(current, object().position(), *camera, world().screenSize());
        if (view.faceAngle <= startFaceAngle && view.screenAngle <= startScreenAngle) return;
    }

    Quat error = target(current) * glm::conjugate(current);
    if (error.w < 0.0f) error = -error;
    const float angle = 2.0f * std::acos(std::min(error.w, 1.0f));
    // Lying as flat and straight as it can (far back, a flat piece is seen at a slant): leave it.
    if (righting_ == 0.0f && angle < kStartAngle * kDegToRad) return;
    righting_ += dt;
    const bool done = angle < kDoneAngle * kDegToRad;
    if (done || righting_ > giveUpTime) {
        // Stopped where it is: the turn must not carry on as a spin.
        body->setAngularVelocity(Vec3(0.0f));
        failures_ = done ? 0 : failures_ + 1;
        // Given up, it is looked at again once at rest, as a neighbour settling may free it.
        seen_ = done ? current : Quat(0.0f, 0.0f, 0.0f, 0.0f);
        rested_ = righting_ = 0.0f;
        return;
    }
    const Vec3 axis = glm::normalize(Vec3(error.x, error.y, error.z));
    // Slowing down over the last stretch, so that it settles rather than overshoots.
    body->setAngularVelocity(axis * std::min(turnSpeed * kDegToRad, angle * kApproach));
    body->wakeUp();
}

}  // namespace th

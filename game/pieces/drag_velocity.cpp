/*
 * Makes a piece follow the pointer by steering its rigid body. Pointer events set isBeingDragged
 * and start the scale, turn and lift tweens; fixedStep reads that flag, sets the velocity toward
 * the pointer and then caps it. When the lift ends, onLifted freezes the height, and letting go
 * clears the constraints again. dropTheObject cuts a drag short and stays in force until fixedStep
 * finds the pointer up. start has to run before the first press, as it records the scale that
 * every release returns to.
 */
#include "game/pieces/drag_velocity.h"

#include <sstream>

#include <glm/geometric.hpp>

#include "game/audio/game_sounds.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& DragVelocity::Type() {
    static const TypeInfo t = makeTypeInfo<DragVelocity>("DragVelocity");
    return t;
}

void DragVelocity::describe(TypeBuilder<DragVelocity>& t) {
    t.field("distanceFromCamera", &DragVelocity::distanceFromCamera)
        .field("rb", &DragVelocity::rb)
        .field("dragMultiplier", &DragVelocity::dragMultiplier)
        .field("yHeight", &DragVelocity::yHeight)
        .field("yHeightTime", &DragVelocity::yHeightTime)
        .field("isBeingDragged", &DragVelocity::isBeingDragged)
        .field("dragRotation", &DragVelocity::dragRotation)
        .field("rotationTime", &DragVelocity::rotationTime)
        .field("originalScale", &DragVelocity::originalScale)
        .field("dragScale", &DragVelocity::dragScale)
        .field("dragScaleTime", &DragVelocity::dragScaleTime)
        .field("originalScaleTime", &DragVelocity::originalScaleTime)
        .field("maxSpeed", &DragVelocity::maxSpeed)
        .field("dropTheObject", &DragVelocity::dropTheObject)
        .field("hasPlacedToSlot", &DragVelocity::hasPlacedToSlot)
        .field("thisObjectsSlot", &DragVelocity::thisObjectsSlot)
        .field("pos", &DragVelocity::pos)
        .field("cursor", &DragVelocity::cursor);
}

void DragVelocity::start() {
    originalScale = object().localScale();
    cursor = scene().findWithTag("Cursor");
    // Authoring faults are named once here; the other steps then skip what is missing.
    if (!rb)
        world().log()("DragVelocity on " + object().path() +
                      ": rb is not set; expected the piece's RigidBody");
    // A negative cap would make LimitVelocity reverse the piece: speed 4 with cap -2 gives a
    // factor of -0.5.
    if (maxSpeed < 0.0f) {
        std::ostringstream line;
        line << "DragVelocity on " << object().path() << ": maxSpeed is " << maxSpeed
             << "; expected 0 or more, using 0";
        world().log()(line.str());
        maxSpeed = 0.0f;
    }
}

Quat DragVelocity::dragTarget() const {
    return eulerToQuat(dragRotation);
}

bool DragVelocity::atDragRotation() const {
    // The dot is the cosine of half the angle between the two, so this passes within about 0.16
    // degrees.
    return glm::dot(object().rotation(), dragTarget()) > 0.999999f;
}

void DragVelocity::drop() {
    // Both callers have just set this flag, so it must be cleared here or fixedStep would go on
    // steering.
    isBeingDragged = false;
    if (RigidBody* body = rb.get()) body->setConstraints(RigidbodyConstraints::None);
    world().tweens().scale(objectRef(), originalScale, dragScaleTime);
}

void DragVelocity::onPointerDown() {
    isBeingDragged = true;
    hasPlacedToSlot = false;
    if (dropTheObject) {
        drop();
        return;
    }
    if (Object* c = cursor.get(); c && c->activeInHierarchy()) c->setActive(false);
    // Motion left from a fall or a push must not carry over into the drag.
    if (RigidBody* body = rb.get()) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
    }
    Play(HapticType::LightImpact);
    world().sounds().play(Sound::PickUp);
    world().tweens().scale(objectRef(), dragScale, dragScaleTime);
}

void DragVelocity::onPointerDrag() {
    isBeingDragged = true;
    hasPlacedToSlot = false;
    if (dropTheObject) {
        drop();
        return;
    }
    TweenService& tweens = world().tweens();
    if (!atDragRotation()) tweens.rotate(objectRef(), dragTarget(), rotationTime);
    // Asked for again at each drag event until the height matches exactly, so a piece knocked off
    // it is lifted again.
    if (object().position().y != yHeight) {
        // The component may be removed (the magnet does) while its object lives on.
        tweens.moveY(objectRef(), yHeight, yHeightTime)
            .setEase(Ease::Linear)
            .onComplete([self = Ref<DragVelocity>(this)] {
                if (DragVelocity* d = self.get()) d->onLifted();
            });
    }
}

void DragVelocity::onLifted() {
    // A lift that ends after the release would leave the piece hanging at carrying height while
    // the finger holds another one.
    if (!isBeingDragged) return;
    // From here on the vertical part of the steering velocity and gravity no longer move the
    // piece.
    if (RigidBody* body = rb.get()) body->setConstraints(RigidbodyConstraints::FreezePositionY);
}

void DragVelocity::onPointerUp() {
    Play(HapticType::LightImpact);
    isBeingDragged = false;
    if (RigidBody* body = rb.get()) body->setConstraints(RigidbodyConstraints::None);
    world().tweens().scale(objectRef(), originalScale, dragScaleTime);
}

void DragVelocity::fixedStep() {
    World& w = world();
    RigidBody* body = rb.get();
    if (isBeingDragged) {
        if (Camera* cam = w.mainCamera()) {
            // Measured anew each step, since the distance changes as the piece rises and moves.
            distanceFromCamera = glm::distance(object().position(), cam->object().position());
            w.tweens().rotate(objectRef(), dragTarget(), rotationTime);
            const Vec2 pointer = w.input().pointerPosition();
            pos = Vec3(pointer.x, pointer.y, distanceFromCamera);
            pos = cam->screenToWorld(pos, w.screenSize());
            // With a multiplier of 500 and a step of 0.02 s, a piece 2 units away gets 20 units/s.
            if (body)
                body->setVelocity((pos - object().position()) * dragMultiplier *
                                  w.time().fixedDeltaTime);
        }
    }
    // Runs for pieces that are not held too, so falls and throws are capped as well.
    LimitVelocity();
    // Also catches a release that never reached onPointerUp. Clearing dropTheObject only here
    // keeps a dropped piece from being picked up again within the same press.
    if (!w.input().pointerHeld()) {
        dropTheObject = false;
        isBeingDragged = false;
        // A slotted piece keeps whatever constraints it has.
        if (!hasPlacedToSlot && body) body->setConstraints(RigidbodyConstraints::None);
        w.tweens().scale(objectRef(), originalScale, originalScaleTime);
    }
}

void DragVelocity::LimitVelocity() {
    RigidBody* body = rb.get();
    if (!body) return;
    const Vec3 v = body->velocity();
    const float speed = glm::length(v);
    // Velocity (6, 0, 8) has speed 10; a cap of 5 makes it (3, 0, 4). With a cap of 0 or more,
    // speed is above zero here, so the division is defined.
    if (speed > maxSpeed) body->setVelocity(v * (maxSpeed / speed));
}

void DragVelocity::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th

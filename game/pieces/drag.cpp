/*
 * Moves an object with the pointer in one of two modes, chosen by dragWithRigidbody. A press
 * queues a lift to yHeight, and pressSetup runs when that lift ends, so the depth and grab offset
 * are measured at carrying height. Later drag events use those measurements, either to set a
 * velocity or in the shared transform-mode step. The release removes the vertical freeze, and
 * update repeats that in each frame the pointer is up.
 */
#include "game/pieces/drag.h"

#include <glm/geometric.hpp>

#include "game/pieces/drag_common.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& Drag::Type() {
    static const TypeInfo t = makeTypeInfo<Drag>("Drag");
    return t;
}

void Drag::describe(TypeBuilder<Drag>& t) {
    t.field("distanceFromCamera", &Drag::distanceFromCamera)
        .field("rb", &Drag::rb)
        .field("dragMultiplier", &Drag::dragMultiplier)
        .field("isDraggable", &Drag::isDraggable)
        .field("yHeight", &Drag::yHeight)
        .field("isBeingDragged", &Drag::isBeingDragged)
        .field("isFlicked", &Drag::isFlicked)
        .field("hasSlot", &Drag::hasSlot)
        .field("dragRotation", &Drag::dragRotation)
        .field("dragWithRigidbody", &Drag::dragWithRigidbody)
        .field("dist", &Drag::dist)
        .field("startPos", &Drag::startPos)
        .field("posX", &Drag::posX)
        .field("posZ", &Drag::posZ)
        .field("posY", &Drag::posY)
        .field("lastPos", &Drag::lastPos)
        .field("bounceOnce", &Drag::bounceOnce)
        .field("xLeftRestriction", &Drag::xLeftRestriction)
        .field("xRightRestriction", &Drag::xRightRestriction)
        .field("zNearRestriction", &Drag::zNearRestriction)
        .field("zFarRestriction", &Drag::zFarRestriction)
        .op("CheckMousePosition", &Drag::CheckMousePosition);
}

void Drag::start() {
    rb = Ref<RigidBody>(object().get<RigidBody>());
    if (!rb)
        world().log()("Drag on " + object().path() +
                      ": the object has no RigidBody; it is moved by its transform only");
}

void Drag::update() {
    CheckMousePosition();
}

void Drag::onPointerDown() {
    if (!isDraggable) return;
    isBeingDragged = true;
    Play(HapticType::LightImpact);
    if (RigidBody* body = rb.get(); body && dragWithRigidbody) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
    }
    // The callback runs after this method has returned, so it holds a Ref and does nothing if the
    // component is gone by then.
    drag::lift(*this, yHeight, [self = Ref<Drag>(this)] {
        if (Drag* me = self.get()) me->pressSetup();
    });
}

void Drag::pressSetup() {
    if (!dragWithRigidbody) {
        drag::transformPressSetup(*this, rb.get());
        return;
    }
    drag::holdHeight(rb.get());
    if (Camera* cam = world().mainCamera())
        distanceFromCamera = glm::distance(object().position(), cam->object().position());
    drag::turnTo(*this, dragRotation);
}

void Drag::onPointerDrag() {
    if (!isDraggable) return;
    isBeingDragged = true;
    drag::holdHeight(rb.get());
    if (!dragWithRigidbody) {
        drag::transformDragStep(*this);
        return;
    }
    World& w = world();
    if (Camera* cam = w.mainCamera(); cam && rb) {
        // The depth is the one measured at the press, and no step length enters the gain.
        const Vec2 pointer = w.input().pointerPosition();
        const Vec3 target =
            cam->screenToWorld(Vec3(pointer.x, pointer.y, distanceFromCamera), w.screenSize());
        // With dragMultiplier 10, an object 0.5 units from the target gets 5 units per second, and
        // it slows as the gap closes.
        rb->setVelocity((target - object().position()) * dragMultiplier);
    }
    if (!drag::atRotation(object(), dragRotation)) drag::turnTo(*this, dragRotation);
    if (object().position().y != yHeight) drag::lift(*this, yHeight);
}

// isDraggable is not tested, so a drag that was switched off while held still ends here and frees
// the body.
void Drag::onPointerUp() {
    isBeingDragged = false;
    Play(HapticType::LightImpact);
    drag::setConstraints(rb.get(), RigidbodyConstraints::None);
}

void Drag::CheckMousePosition() {
    // Polled every frame from update. This also undoes a freeze that pressSetup applies after a
    // short tap has already ended. setConstraints returns early when nothing changes, so a resting
    // body is not woken each time.
    if (world().input().pointerHeld()) return;
    isBeingDragged = false;
    drag::setConstraints(rb.get(), RigidbodyConstraints::None);
}

void Drag::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th

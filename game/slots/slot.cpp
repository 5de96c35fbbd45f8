/*
 * Polls the slot by ray each frame and turns the tag of the object hit into a change of the
 * record. The link is kept on both sides: the slot refers to its piece, and the piece's
 * DragVelocity refers back to the slot, so filling and releasing update both.
 */
#include "game/slots/slot.h"

#include <limits>

#include "game/pieces/drag_velocity.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

namespace {
constexpr Vec4 kPieceLine{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Vec4 kMarkerLine{0.0f, 0.0f, 1.0f, 1.0f};
}  // namespace

const TypeInfo& Slot::Type() {
    static const TypeInfo t = makeTypeInfo<Slot>("Slot");
    return t;
}

void Slot::describe(TypeBuilder<Slot>& t) {
    t.field("isFull", &Slot::isFull)
        .field("thisSlotsObject", &Slot::thisSlotsObject)
        .field("thisSlotsRank", &Slot::thisSlotsRank)
        .field("dragRotation", &Slot::dragRotation)
        .field("slotManager", &Slot::slotManager)
        .field("rotateObjectTime", &Slot::rotateObjectTime)
        .field("raycastCenter", &Slot::raycastCenter)
        .op("CheckObject", &Slot::CheckObject);
}

// If the piece is destroyed later, isFull stays true while holdsPiece turns false, until the
// record is next written.
void Slot::fill(ObjectRef piece) {
    thisSlotsObject = piece;
    isFull = true;
}

void Slot::empty() {
    thisSlotsObject = nullptr;
    isFull = false;
}

void Slot::CheckObject() {
    World& w = world();
    const Object* center = raycastCenter.get();
    if (!center) {
        // This runs every frame, so the flag limits the message to one per slot.
        if (!warnedNoCenter_)
            w.log()("Slot on " + object().path() +
                    ": raycastCenter is not set; the slot ray is skipped");
        warnedNoCenter_ = true;
        return;
    }
    const Vec3 origin = center->position();
    const auto hit =
        w.physics().raycast(Ray{origin, center->forward()}, std::numeric_limits<float>::infinity());
    // A miss leaves the record as it was, and so does a hit on an object with any other tag; only
    // the marker empties the slot.
    if (!hit || !hit->object) return;
    Object& other = *hit->object;
    if (other.compareTag("Number")) {
        w.debugLines().draw(origin, hit->point, kPieceLine);
        fill(hit->object);
        if (DragVelocity* d = other.get<DragVelocity>()) d->thisObjectsSlot = objectRef();
    } else if (other.compareTag("RaycastDefault")) {
        w.debugLines().draw(origin, hit->point, kMarkerLine);
        // The old piece must be released before empty() clears the only reference to it here.
        // Lifting its constraints lets the simulation move and turn it freely again.
        if (Object* piece = thisSlotsObject.get()) {
            if (DragVelocity* d = piece->get<DragVelocity>()) d->thisObjectsSlot = nullptr;
            if (RigidBody* body = piece->get<RigidBody>())
                body->setConstraints(RigidbodyConstraints::None);
        }
        empty();
    }
}

void Slot::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th

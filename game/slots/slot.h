// One of the three slots. Every frame its ray (from raycastCenter along its forward axis) finds
// what lies on the slot and keeps it in the slot record: a piece (tag "Number") fills the record,
// an empty-slot marker (tag "RaycastDefault") empties it and lets the previous piece go.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class Slot : public ComponentOf<Slot> {
  public:
    // The slot record; every writer sets both together (see fill / empty).
    bool isFull = false;
    ObjectRef thisSlotsObject;
    // Authored, read by no operation.
    int thisSlotsRank = 0;
    Vec3 dragRotation{0.0f};
    ObjectRef slotManager;
    float rotateObjectTime = 0.0f;
    ObjectRef raycastCenter;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Slot>& t);

    void update() override { CheckObject(); }
    void CheckObject();
    void Play(HapticType vibrationType);

    // The record holds a piece that still exists.
    bool holdsPiece() const { return static_cast<bool>(thisSlotsObject); }
    void fill(ObjectRef piece);
    void empty();

  private:
    bool warnedNoCenter_ = false;
};

}  // namespace th

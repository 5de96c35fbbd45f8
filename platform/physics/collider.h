// The shape of a scene object for the physics facility (physics.h).
//
// A collider whose object, or an ancestor of it, carries a RigidBody is part of the nearest such
// body; one without any body is static. The object's world (lossy) scale applies to the shape.
// A trigger reports overlaps (onTriggerEnter / Stay / Exit, see physics.h) and never collides.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class RigidBody;

enum class ColliderShape { Box, Sphere, Compound };
std::vector<std::string> enumNames(ColliderShape);

// One box of a compound collider, in the collider object's local space.
struct ColliderBox {
    Vec3 center{0.0f};
    Vec3 size{1.0f};

    static void describe(RecordBuilder<ColliderBox>& b);
};

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(Vec3 p) const;
};

class Collider : public ComponentOf<Collider> {
  public:
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{0.0f};               // Box and Sphere, in the object's local space
    Vec3 size{1.0f};                 // Box
    float radius = 0.5f;             // Sphere; scaled by the largest axis of the world scale
    std::vector<ColliderBox> boxes;  // Compound
    bool isTrigger = false;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Collider>& t);

    // The body this collider belongs to (on its object or the nearest ancestor), or null.
    RigidBody* attachedRigidbody() const;
    // The world-space box around the shape as the object is placed now.
    Bounds bounds() const;
};

}  // namespace th

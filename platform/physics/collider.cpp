/*
 * Describes collision shapes, finds the body a collider belongs to and computes its axis-aligned
 * bounds in world space. bounds() sends boxes through addBox(), which grows one shared result
 * corner by corner, and handles spheres directly.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/rigid_body.h"

namespace th {

std::vector<std::string> enumNames(ColliderShape) {
    return {"Box", "Sphere", "Compound"};
}

void ColliderBox::describe(RecordBuilder<ColliderBox>& b) {
    b.field("center", &ColliderBox::center).field("size", &ColliderBox::size);
}

bool Bounds::contains(Vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
}

const TypeInfo& Collider::Type() {
    static const TypeInfo t = makeTypeInfo<Collider>("Collider");
    return t;
}

void Collider::describe(TypeBuilder<Collider>& t) {
    t.field("shape", &Collider::shape)
        .field("center", &Collider::center)
        .field("size", &Collider::size)
        .field("radius", &Collider::radius)
        .field("boxes", &Collider::boxes)
        .field("isTrigger", &Collider::isTrigger);
}

// The object's own body wins over its ancestors', and the nearest ancestor over farther ones; null
// if there is none.
RigidBody* Collider::attachedRigidbody() const {
    for (const Object* o = &object(); o; o = o->parent().get())
        if (RigidBody* rb = o->get<RigidBody>()) return rb;
    return nullptr;
}

namespace {

// Once rotated, any corner can be the extreme one, so all eight are transformed. The flag any
// makes the very first corner set the bounds instead of merging with their initial value.
void addBox(const Mat4& m, Vec3 center, Vec3 size, Bounds& b, bool& any) {
    const Vec3 h = glm::abs(size) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the signs: 5 is +x, -y, +z.
        const Vec3 corner =
            center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        const Vec3 w = Vec3(m * Vec4(corner, 1.0f));
        b.min = any ? glm::min(b.min, w) : w;
        b.max = any ? glm::max(b.max, w) : w;
        any = true;
    }
}

}  // namespace

Bounds Collider::bounds() const {
    const Object& o = object();
    const Mat4 m = o.localToWorld();
    Bounds b;
    bool any = false;
    switch (shape) {
        case ColliderShape::Box:
            addBox(m, center, size, b, any);
            break;
        case ColliderShape::Sphere: {
            const Vec3 s = glm::abs(o.lossyScale());
            // The largest axis scale applies in all directions: radius 0.5 at scale (1, 2, 3)
            // gives 1.5.
            const float r = std::abs(radius) * std::max({s.x, s.y, s.z});
            const Vec3 c = Vec3(m * Vec4(center, 1.0f));
            b = {c - Vec3(r), c + Vec3(r)};
            any = true;
            break;
        }
        case ColliderShape::Compound:
            for (const ColliderBox& box : boxes) addBox(m, box.center, box.size, b, any);
            break;
    }
    // A compound without boxes shrinks to a point at the object's position.
    if (!any) b.min = b.max = o.position();
    return b;
}

}  // namespace th

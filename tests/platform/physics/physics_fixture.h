// Small scenes for the physics tests: a floor, boxes with bodies, and stepping.
#pragma once

#include <string>

#include "platform/physics/physics.h"
#include "platform/world/world.h"

namespace th::test {

constexpr float kStep = 0.02f;  // one frame = one fixed step

inline void steps(World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(kStep);
}

// A static 20 x 1 x 20 slab whose top is at y = 0.
inline ObjectRef addFloor(World& w) {
    ObjectRef f = w.scene().create("floor");
    f->setPosition({0, -0.5f, 0});
    f->add<Collider>().size = {20, 1, 20};
    return f;
}

// A unit box with a dynamic body.
inline ObjectRef addBox(World& w, const std::string& name, Vec3 position,
                        ObjectRef parent = nullptr) {
    ObjectRef o = w.scene().create(name, parent);
    o->setPosition(position);
    o->add<RigidBody>();
    o->add<Collider>();
    return o;
}

inline RigidBody& body(ObjectRef o) {
    return *o->get<RigidBody>();
}

}  // namespace th::test

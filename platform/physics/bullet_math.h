// Between the scene's values and Bullet's, and the placements the simulation compares: the
// physics' own helpers (detail of physics.cpp, triggers.cpp and collider_shapes.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th::physics_detail {

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

inline bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(Quat q) {
    return std::isfinite(q.w) && finite(Vec3(q.x, q.y, q.z));
}

inline std::string str(Vec3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// "Unchanged" allows for rounding: a transform read back after the simulation wrote it, or
// written again with the value it had, differs from the original in the last bits only.
inline bool nearlyEqual(Vec3 a, Vec3 b) {
    const Vec3 d = glm::abs(a - b);
    const Vec3 m = glm::abs(a);
    return std::max({d.x, d.y, d.z}) <= 1e-5f * std::max({1.0f, m.x, m.y, m.z});
}

inline bool nearlyEqual(Quat a, Quat b) {
    const Quat q = glm::dot(a, b) < 0.0f ? -b : b;  // q and -q are the same rotation
    return std::max({std::abs(a.w - q.w), std::abs(a.x - q.x), std::abs(a.y - q.y),
                     std::abs(a.z - q.z)}) <= 1e-6f;
}

struct Placement {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline bool nearlyEqual(const Placement& a, const Placement& b) {
    return nearlyEqual(a.position, b.position) && nearlyEqual(a.rotation, b.rotation);
}

inline Placement placementOf(const Object& o) {
    return {o.position(), o.rotation()};
}

// Changes whenever the object's or an ancestor's local transform is set, or the chain of parents
// changes. Equal stamps let a step skip reading a placement; a changed stamp only says to read
// it, and the values read decide whether anything moved.
inline uint64_t stampOf(const Object& o) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const Object* p = &o; p; p = p->parent().get()) {
        uint64_t x =
            reinterpret_cast<uintptr_t>(p) ^ (p->transformVersion() * 0xbf58476d1ce4e5b9ull);
        x = (x ^ (x >> 31)) * 0x94d049bb133111ebull;
        h = (h ^ x ^ (x >> 29)) * 0xff51afd7ed558ccdull;
    }
    return h;
}

inline btTransform toBt(const Placement& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}

// `child` in the frame of `parent`.
inline Placement relative(const Placement& parent, const Placement& child) {
    const Quat inv = glm::conjugate(parent.rotation);
    return {inv * (child.position - parent.position), glm::normalize(inv * child.rotation)};
}

}  // namespace th::physics_detail

// Vector and rotation types shared by every facility.
//
// Conventions, once for the whole code base:
// - y is up; the world is right-handed; an object's forward axis is its local +z.
// - Euler angles are in degrees and are applied z first, then x, then y
//   (as a quaternion: q = qy * qx * qz).
// - Durations are seconds everywhere.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Euler angles in degrees (z, then x, then y) to a unit quaternion.
Quat eulerToQuat(Vec3 degrees);
// Inverse of eulerToQuat; each angle in [0, 360).
Vec3 quatToEuler(Quat q);
// Rotation whose forward (+z) axis points along `forward`, with `up` as the up hint.
Quat lookRotation(Vec3 forward, Vec3 up = kWorldUp);

}  // namespace th

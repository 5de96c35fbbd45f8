/*
 * Converts between Euler angles, quaternions and look directions. eulerToQuat() and quatToEuler()
 * must keep the same order, z then x then y, or they stop being inverses. lookRotation() builds
 * its rotation from three perpendicular axes.
 */
#include "platform/core/math.h"

#include <cmath>

namespace th {

Quat eulerToQuat(Vec3 d) {
    const Quat qx = glm::angleAxis(d.x * kDegToRad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(d.y * kDegToRad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(d.z * kDegToRad, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

namespace {
float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Vec3 quatToEuler(Quat q) {
    // R = Ry * Rx * Rz; element (row 1, col 2) = -sin(x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float sx = -m[2][1];
    float x, y, z;
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        x = sx > 0 ? 1.5707963267948966f : -1.5707963267948966f;
        // Only y - z (at x = 90) or y + z (at x = -90) is defined here: 90, 50, 20 comes back as
        // 90, 30, 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(x / kDegToRad), wrapDegrees(y / kDegToRad), wrapDegrees(z / kDegToRad)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // `up` is parallel to `forward`: try z, then fall back on x.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace th

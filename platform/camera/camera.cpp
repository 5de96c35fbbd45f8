/*
 * Projects world points to screen pixels and casts screen points back into the world.
 * worldToScreen() multiplies the matrices of projection() and view(); the way back,
 * screenToWorld() through screenPointToRay(), builds its ray from the object's axes with no matrix
 * inverse. The two ways agree because both use the same field of view, aspect and axes.
 */
#include "platform/camera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace th {

const TypeInfo& Camera::Type() {
    static const TypeInfo info = makeTypeInfo<Camera>("Camera");
    return info;
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor);
}

Mat4 Camera::view() const {
    const Object& o = object();
    const Vec3 p = o.position();
    return glm::lookAt(p, p + o.forward(), o.up());
}

Mat4 Camera::projection(Vec2 size) const {
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    return glm::perspective(fieldOfView * kDegToRad, aspect, nearClipPlane, farClipPlane);
}

Vec3 Camera::worldToScreen(Vec3 world, Vec2 size) const {
    const Vec4 clip = projection(size) * view() * Vec4(world, 1.0f);
    const Object& o = object();
    const float depth = glm::dot(world - o.position(), o.forward());
    // A point in the camera's own plane has w = 0 and no image; x and y are then 0.
    if (std::abs(clip.w) < 1e-12f) return {0.0f, 0.0f, depth};
    const Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, depth};
}

Vec3 Camera::screenToWorld(Vec3 screen, Vec2 size) const {
    const Ray ray = screenPointToRay(Vec2(screen), size);
    const float along = glm::dot(ray.direction, object().forward());
    // screen.z runs along the forward axis, not along the slanted ray: depth 10 where `along` is
    // 0.5 goes 20 units along the ray.
    return ray.origin + ray.direction * (along > 1e-6f ? screen.z / along : screen.z);
}

Ray Camera::screenPointToRay(Vec2 screen, Vec2 size) const {
    const Object& o = object();
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    const float tanHalf = std::tan(fieldOfView * kDegToRad * 0.5f);
    const float nx = size.x > 0 ? screen.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ny = size.y > 0 ? screen.y / size.y * 2.0f - 1.0f : 0.0f;
    // lookAt puts screen right at forward x up; follow the same axes.
    const Vec3 f = o.forward();
    const Vec3 r = glm::normalize(glm::cross(f, o.up()));
    const Vec3 u = glm::cross(r, f);
    const Vec3 dir = glm::normalize(f + r * (nx * tanHalf * aspect) + u * (ny * tanHalf));
    return {o.position(), dir};
}

}  // namespace th

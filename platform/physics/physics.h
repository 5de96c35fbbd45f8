// PLACEHOLDER: replaced by the physics facility.
#pragma once
#include <optional>
#include "platform/camera/camera.h"
#include "platform/scene/scene.h"
namespace th {
class Collider;
struct RaycastHit {
    Collider* collider = nullptr;
    ObjectRef object;
    Vec3 point{0.0f};
    float distance = 0.0f;
};
class Physics {
public:
    Physics(Scene& scene, Log& log) : scene_(scene), log_(log) {}
    void step(float) {}
    std::optional<RaycastHit> raycast(const Ray&, float = 1e30f) { return std::nullopt; }
private:
    Scene& scene_;
    Log& log_;
};
}  // namespace th

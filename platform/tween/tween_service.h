// PLACEHOLDER: replaced by the tween service.
#pragma once
#include "platform/scene/scene.h"
namespace th {
class TweenService {
public:
    explicit TweenService(Scene& scene) : scene_(scene) {}
    void update(float) {}
private:
    Scene& scene_;
};
}  // namespace th

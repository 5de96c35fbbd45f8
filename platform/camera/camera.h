// A perspective camera on a scene object. It looks along its object's forward axis (+z).
//
// Screen points are (x, y in pixels from the bottom-left corner, depth), where depth is the
// distance in front of the camera along its forward axis. UI elements use the same pixel space.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public ComponentOf<Camera> {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Vec4 backgroundColor{0.55f, 0.75f, 0.95f, 1.0f};

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Camera>& t);

    Mat4 view() const;
    Mat4 projection(Vec2 screenSize) const;
    Vec3 worldToScreen(Vec3 world, Vec2 screenSize) const;
    Vec3 screenToWorld(Vec3 screen, Vec2 screenSize) const;
    Ray screenPointToRay(Vec2 screen, Vec2 screenSize) const;
};

}  // namespace th

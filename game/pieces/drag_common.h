// What the three extra drag controllers (Drag, DragTransform, DragMovePosition) share: the x/z box
// they clamp to, the carrying rotation, and the transform-mode drag that Drag and DragTransform
// both use. The templates work on any controller declaring the fields named in them.
#pragma once

#include <functional>

#include "platform/camera/camera.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/world/world.h"

namespace th::drag {

inline constexpr float kTurnTime = 0.25f;  // seconds of the turn to the carrying rotation

// The lower bound is tested first, so a box whose bounds are swapped still gives one of them.
float clampToBox(float v, float low, float high);

// The point with x and z clamped to the controller's box; y is left alone.
template <class C>
Vec3 clampToBox(const C& c, Vec3 p) {
    return {clampToBox(p.x, c.xLeftRestriction, c.xRightRestriction), p.y,
            clampToBox(p.z, c.zNearRestriction, c.zFarRestriction)};
}

// Already at the carrying rotation: signed quaternion dot above 0.999999, as the pieces test it.
bool atRotation(const Object& object, Vec3 eulerDegrees);
void turnTo(Component& c, Vec3 eulerDegrees);
// Moves the object's world y to `height` at the tween service's next update, then runs `then`.
void lift(Component& c, float height, std::function<void()> then = nullptr);
// Wakes the body when the constraints change.
void setConstraints(RigidBody* body, RigidbodyConstraints constraints);
// Freezes the vertical position of a held body, keeping it awake.
void holdHeight(RigidBody* body);

// At the press (once lifted): hold the height, turn, and take the grab offset from the pointer.
template <class C>
void transformPressSetup(C& c, RigidBody* body) {
    holdHeight(body);
    turnTo(c, c.dragRotation);
    World& w = c.world();
    Camera* cam = w.mainCamera();
    if (!cam) return;
    c.startPos = c.object().position();
    c.dist = cam->worldToScreen(c.startPos, w.screenSize());
    const Vec2 pointer = w.input().pointerPosition();
    c.posX = pointer.x - c.dist.x;
    c.posY = pointer.y - c.dist.y;
    c.posZ = 0.0f - c.dist.z;
}

// Every frame while held: the object follows the pointer at the press depth, keeping the grab
// offset and its lifted height, inside the box; it keeps turning and lifting until it is there.
template <class C>
void transformDragStep(C& c) {
    World& w = c.world();
    if (Camera* cam = w.mainCamera()) {
        const Vec2 pointer = w.input().pointerPosition();
        const Vec3 at = cam->screenToWorld(
            Vec3(pointer.x - c.posX, pointer.y - c.posY, 0.0f - c.posZ), w.screenSize());
        c.lastPos = at;
        const Vec3 clamped = clampToBox(c, at);
        c.object().setPosition(Vec3(clamped.x, c.startPos.y, clamped.z));
    }
    if (!atRotation(c.object(), c.dragRotation)) turnTo(c, c.dragRotation);
    if (c.object().position().y != c.yHeight) lift(c, c.yHeight);
}

}  // namespace th::drag

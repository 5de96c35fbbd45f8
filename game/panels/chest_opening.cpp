#include "game/panels/chest_opening.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

float along(float t, float from, float to) {
    return std::clamp((t - from) / (to - from), 0.0f, 1.0f);
}

// Overshoots a little before it settles, as a pop does.
float backOut(float x) {
    constexpr float c = 1.7f;
    const float u = x - 1.0f;
    return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
}

void scaleTo(ObjectRef object, float s) {
    if (object) object->setLocalScale(Vec3(std::max(s, 0.0f)));
}

}  // namespace

const TypeInfo& ChestOpening::Type() {
    static const TypeInfo t = makeTypeInfo<ChestOpening>("ChestOpening");
    return t;
}

void ChestOpening::describe(TypeBuilder<ChestOpening>& t) {
    using C = ChestOpening;
    t.field("chest", &C::chest)
        .field("lid", &C::lid)
        .field("glow", &C::glow)
        .field("first", &C::first)
        .field("second", &C::second)
        .field("lift", &C::lift)
        .field("tilt", &C::tilt)
        .field("glowSpin", &C::glowSpin);
}

void ChestOpening::onEnable() {
    elapsed_ = 0.0f;
    pose(0.0f);
}

void ChestOpening::update() {
    const float dt = world().time().deltaTime;
    glowAngle_ = std::fmod(glowAngle_ + glowSpin * dt, 360.0f);
    if (glow) glow->setLocalEulerAngles(Vec3(0.0f, 0.0f, glowAngle_));
    if (elapsed_ >= kEnd) return;
    elapsed_ = std::min(kEnd, elapsed_ + dt);
    pose(elapsed_);
}

void ChestOpening::pose(float t) {
    if (chest) {
        const float shake = t < kShakeEnd ? 6.0f * std::sin(t * 60.0f) * (1.0f - t / kShakeEnd) : 0;
        chest->setLocalEulerAngles(Vec3(0.0f, 0.0f, shake));
    }
    const float open = backOut(along(t, kShakeEnd, kOpenEnd));
    if (UiRect* rect = lid.get()) {
        // A UI object turns about its rect's centre: the lid turns about its back corner (the
        // hinge, at the lid's bottom left), so the centre moves by what that turn moves the
        // hinge by, back. Turned first and then moved: the layout takes a moved widget's
        // position as its offset.
        const float degrees = tilt * open;
        const float a = degrees * kDegToRad;
        const Vec2 hinge(-0.46f * rect->size.x, -0.47f * rect->size.y);
        const Vec2 turned(hinge.x * std::cos(a) - hinge.y * std::sin(a),
                          hinge.x * std::sin(a) + hinge.y * std::cos(a));
        const Vec2 moved = Vec2(0.0f, lift * open) + (hinge - turned);
        Object& o = rect->object();
        o.setLocalEulerAngles(Vec3(0.0f, 0.0f, degrees));
        o.setLocalPosition(o.localPosition() + Vec3(moved - lidMoved_, 0.0f));
        lidMoved_ = moved;
    }
    scaleTo(glow, open);
    scaleTo(first, backOut(along(t, kOpenEnd - 0.1f, kOpenEnd - 0.1f + kRewardTime)));
    scaleTo(second, backOut(along(t, kOpenEnd - 0.1f + kRewardTime, kEnd)));
}

}  // namespace th

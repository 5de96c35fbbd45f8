// The opening of a chest each time its panel shows: the closed chest gives a shake, the lid lifts
// and tips back while the glow behind it swells, then the rewards pop up one after the other, so
// that the player sees what the chest holds before collecting it. The glow turns while the panel
// shows (no tween: nothing is left running once the panel is closed).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class UiRect;

class ChestOpening : public ComponentOf<ChestOpening> {
  public:
    ObjectRef chest;  // the body and lid together: shaken while closed
    Ref<UiRect> lid;  // its pivot is the hinge
    ObjectRef glow;   // swells from nothing behind the chest
    ObjectRef first;  // rewards, popped up in this order
    ObjectRef second;
    float lift = 14.0f;      // pixels the lid rises
    float tilt = 38.0f;      // degrees it tips back about its hinge
    float glowSpin = 25.0f;  // degrees a second the glow turns while the panel shows

    static constexpr float kShakeEnd = 0.35f;  // seconds after the panel shows
    static constexpr float kOpenEnd = 0.6f;
    static constexpr float kRewardTime = 0.22f;  // each reward's pop
    static constexpr float kEnd = kOpenEnd + 2.0f * kRewardTime;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<ChestOpening>& t);

    void onEnable() override;
    void update() override;
    bool open() const { return elapsed_ >= kEnd; }

  private:
    void pose(float t);

    float elapsed_ = 0.0f;
    Vec2 lidMoved_{0.0f};  // how far the lid is from where it rests
    float glowAngle_ = 0.0f;
};

}  // namespace th

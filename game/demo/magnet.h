// A physics magnet: pulls rigid bodies tagged "attractable" inside the sphere trigger on its own
// object, and is steered by the "Horizontal" and "Vertical" axes.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class RigidBody;

class magnet : public ComponentOf<magnet> {
  public:
    float magnetPower = 0.0f;  // force per unit of distance
    float speed = 0.0f;        // world units per frame per unit of axis input
    float radius = 5.0f;       // reach: the sphere collider's radius

    static const TypeInfo& Type();
    static void describe(TypeBuilder<magnet>& t);

    void start() override;
    void update() override;
    void onTriggerStay(Collider& other) override;

    // One physics step of attraction between the two bodies.
    void attract(RigidBody& rbToAttract, RigidBody& magnetRb);
};

}  // namespace th

// The physics facility: rigid bodies, colliders, triggers and ray queries over one scene.
//
// One step (World calls step() after each fixed step's fixedStep()s):
//   1. scene to simulation: bodies and colliders appear, change or leave as their components and
//      objects do (inactive objects leave, those being destroyed go). An object whose world
//      position or rotation differs from what the simulation last wrote (a tween, the game, a moved
//      parent) has its body placed there; a changed world scale rebuilds the shape. Values are
//      compared, so writing an unchanged transform or scale neither wakes a body nor rebuilds its
//      shape. Then the RigidBody commands (velocity, forces, moves) are applied.
//   2. the simulation advances by dt; bodies at rest for a while fall asleep.
//   3. simulation to scene: each moving dynamic body's world position and rotation are written to
//      its object.
//   4. trigger events: a trigger and a collider overlap when their shapes touch and at least one
//      of them belongs to a body. Exits first, then enters, then stays (sent from the step after
//      the enter on); within each kind ordered by the creation of the pair's older collider, then
//      of its newer one. The components in play on both objects hear it, the trigger's side first,
//      each with the other collider. Switching a collider to or from a trigger keeps its
//      overlaps.
//
// Leaving. Trigger events are only ever sent here, never from inside a request. A collider
// that is disabled or whose object is deactivated leaves at the next step: its overlaps end then
// and their exits are sent with that step's other exits (the inactive side's components hear
// nothing). If it comes back before that step, nothing is sent. A collider whose destruction was
// requested is out of the simulation from the next step or ray on, and its overlaps end without a
// word: no exit is sent by or to it, neither when it is requested nor later.
//
// Everything runs in a fixed order, so a run repeats exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"

namespace th {

// Physics layers are Object::layer() 0..31. Rays skip layer 2 unless asked for it.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct RaycastHit {
    Collider* collider = nullptr;
    ObjectRef object;  // the collider's object
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class Physics {
  public:
    Physics(Scene& scene, Log& log);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Whether rays hit trigger colliders.
    bool queriesHitTriggers = true;

    void step(float dt);
    // The nearest collider on the ray within maxDistance whose object's layer is in layerMask.
    // Bodies and colliders are brought up to date with the scene first: objects, components,
    // activity and placements; changed fields alone (a collider's shape or trigger switch, a
    // body's settings) take effect at the next step.
    std::optional<RaycastHit> raycast(const Ray& ray,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      uint32_t layerMask = kDefaultRaycastLayers);
    // Many rays at one moment: the update with the scene is done once, for all of them.
    std::vector<std::optional<RaycastHit>> raycasts(
        const std::vector<Ray>& rays, float maxDistance = std::numeric_limits<float>::infinity(),
        uint32_t layerMask = kDefaultRaycastLayers);
    // The same rays against the simulation as the last step or ray left it, bringing nothing up
    // to date: for onlookers (the bot), whose looking must not change how the world moves, so
    // that a recorded session replays without them. Objects destroyed since are not hit.
    std::vector<std::optional<RaycastHit>> peek(
        const std::vector<Ray>& rays, float maxDistance = std::numeric_limits<float>::infinity(),
        uint32_t layerMask = kDefaultRaycastLayers);
    // Rigid bodies in the simulation now.
    size_t bodyCount() const;
    // Forgets every body and collider and what the simulation held, as a new Physics would
    // (gravity and queriesHitTriggers stay): for a world rewound to a snapshot, whose components
    // come back with the serials the simulation knew them by.
    void reset();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace th

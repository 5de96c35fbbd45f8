// The simulation behind Physics: what it keeps of each collider and body, and the step's parts
// (physics.cpp brings the scene in and writes the motion back, triggers.cpp tells the overlaps).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider_shapes.h"
#include "platform/physics/compound_pairs.h"
#include "platform/physics/physics.h"

namespace th::physics_detail {

// Sleeping: a body slower than these for Bullet's deactivation time (2 s) falls asleep with its
// island. Pieces are about a unit across, so Bullet's defaults (0.8, 1.0) would freeze slides.
constexpr float kLinearSleep = 0.25f;
constexpr float kAngularSleep = 0.4f;
// Speed alone misjudges a heap of thin pieces: contacts keep many of them trembling (turning a
// degree back and forth, faster than any threshold) while nothing goes anywhere. So a body also
// counts as still once it has stayed within kRestDistance and kRestAngle of where it was
// kRestWindow seconds before; its island sleeps when every body in it is still.
constexpr float kRestWindow = 0.5f;
constexpr float kRestDistance = 0.02f;
constexpr float kRestAngle = 0.035f;  // radians, 2 degrees
// Solver passes per step; it stops earlier once a pass changes the impulses by less than
// kSolverResidual (summed squares): a falling or lightly touching heap needs few passes.
constexpr int kSolverIterations = 8;
constexpr float kSolverResidual = 1e-4f;
constexpr float kFriction = 0.6f;

// What a btCollisionObject's user index says it is; its user pointer is the matching entry.
enum ObjectKind { kBodyObject = 1, kStaticObject = 2, kTriggerObject = 3 };

struct BodyEntry;

// One Collider component as the simulation knows it. Solid colliders of a body are leaves of the
// body's compound shape; static colliders and triggers have a collision object of their own.
struct ColliderEntry {
    uint64_t serial = 0;
    Ref<Collider> collider;
    uint32_t seen = 0;
    BodyEntry* owner = nullptr;  // this step's body, also for a trigger riding on one
    bool trigger = false;
    ShapeKey key;
    bool keyValid = false;
    std::unique_ptr<btCompoundShape> shape;
    Leaves leaves;
    std::unique_ptr<btCollisionObject> solo;
    Placement placed;                    // where the own collision object was put
    uint64_t stamp = 0, ownerStamp = 0;  // stamps of its object and its body's when last read
    Vec3 scale{1.0f};                    // its object's world scale then
    Placement offset;                    // its object in its body's frame then
    std::string problem;                 // the last problem logged, so that each is said once
    int badLayer = 0;
    // Changes whenever its own collision object is built or moved.
    uint64_t version = 0;
    // A trigger's last overlap test: what lay in its box then (collision objects with their
    // versions) and which colliders it touched. The same neighbours, none of them moved, give
    // the same answer without the contact test.
    std::vector<std::pair<const btCollisionObject*, uint64_t>> near;
    std::vector<ColliderEntry*> touched;
    uint64_t testedVersion = 0;
    bool tested = false;
};

// What the motion settings are made from, to work them out again only when it changes.
struct ParamInputs {
    float mass = 0, drag = 0, angularDrag = 0, friction = 0, dt = 0;
    bool useGravity = false, kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vec3 gravity{0.0f};
    bool operator==(const ParamInputs&) const = default;
};

// The motion settings a body was given, to apply them again only when they change.
struct Params {
    float mass = -1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = kFriction;
    bool kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vec3 gravity{0.0f};
    bool operator==(const Params&) const = default;
};

struct BodyEntry {
    uint64_t serial = 0;
    Ref<RigidBody> rb;
    uint32_t seen = 0;
    bool wanted = false;  // active and enabled this step
    bool inWorld = false;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> shape;
    Leaves leaves;
    std::vector<ColliderEntry*> members;   // what the shape was built from
    std::vector<ColliderEntry*> gathered;  // this step's solid colliders
    bool shapeDirty = false;
    Placement now;       // the object's placement this step
    uint64_t stamp = 0;  // the object's stamp when `now` was read
    Placement written;   // the object's placement when the simulation last wrote or read it
    bool kinematicMoved = false;
    Params applied;
    ParamInputs inputs;  // what `wantedParams` was worked out from
    Params wantedParams;
    bool inputsValid = false;
    Placement restAnchor;  // where the body was when its quiet time began
    float restQuiet = 0.0f;
    bool restCalm = false;  // still by the window test, so Bullet's speed test is waived
    std::string problem;
    // Changes in every step in which the body moves or wakes (see ColliderEntry::near).
    uint64_t version = 0;
    btTransform seenAt = btTransform::getIdentity();
};

// A trigger and another collider overlapping. a and b are their serials, the lower first, so that
// a collider switched to or from a trigger while it overlaps keeps its overlap. ca is the
// trigger's side (for two triggers the lower serial's), cb the other.
struct Overlap {
    uint64_t a = 0, b = 0;
    Ref<Collider> ca, cb;
    bool operator<(const Overlap& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Overlap& o) const { return a == o.a && b == o.b; }
};

}  // namespace th::physics_detail

namespace th {

struct Physics::Impl {
    using BodyEntry = physics_detail::BodyEntry;
    using ColliderEntry = physics_detail::ColliderEntry;
    using Overlap = physics_detail::Overlap;
    using Params = physics_detail::Params;
    using Partitions = physics_detail::Partitions;
    using Placement = physics_detail::Placement;

    // `config` (with its contact pools) is made unless one is handed over.
    Impl(Physics& owner, Scene& scene, Log& log,
         std::unique_ptr<btDefaultCollisionConfiguration> config = nullptr);
    ~Impl();

    // A query (a raycast between steps) brings placements up to date and leaves the rest to the
    // next step: shape rebuilds (which put a body last in the simulation's list), body
    // parameters (a constraint that changes again before the step would cut the velocity) and
    // velocity commands. Looking at the world must not change how it moves.
    void sync(float dt, bool query = false);
    void syncCollider(Collider& c, bool query);
    void syncBody(BodyEntry& b, float dt, bool query);
    // One ray against the world as it was last brought up to date.
    std::optional<RaycastHit> cast(const Ray& ray, float maxDistance, uint32_t layerMask);
    void applyCommands(BodyEntry& b, RigidBody& rb);
    void applyParams(BodyEntry& b, const Params& p);
    Params paramsOf(BodyEntry& b, const RigidBody& rb, float dt);
    void buildBodyShape(BodyEntry& b);
    void teleport(BodyEntry& b, const Placement& p);
    void leave(BodyEntry& b);
    void buildSolo(ColliderEntry& e, const Collider& c, const Placement& p, Vec3 scale);
    void moveSolo(ColliderEntry& e, const Placement& p);
    void dropSolo(ColliderEntry& e);
    void sweep();
    void wakeAround(const btCollisionObject& o);
    void writeBack(float dt);
    void settle(BodyEntry& b, float dt);
    void updateTriggers();
    // The collider entries whose shapes touch trigger t's, from its last test when nothing near
    // it has moved since.
    const std::vector<ColliderEntry*>& touching(ColliderEntry& t);
    // Logs `problem` (about the component `kind` on `o`) unless it was the last one said.
    void report(std::string& last, const char* kind, const Object& o, const std::string& problem);

    Physics& owner;
    Scene& scene;
    Log& log;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<CompoundPairs> compoundPairs;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::unordered_map<uint64_t, std::unique_ptr<BodyEntry>> bodies;
    std::unordered_map<uint64_t, std::unique_ptr<ColliderEntry>> colliders;
    std::vector<BodyEntry*> active;        // this step's bodies, in creation order
    std::vector<ColliderEntry*> triggers;  // this step's triggers, in creation order
    std::vector<Overlap> overlaps;         // sorted
    std::vector<Overlap> found;
    Partitions partitions;
    uint64_t changes = 0;  // the last version handed out
    // The scene's change count when the simulation was last brought up to date with it.
    uint64_t syncedAt = ~0ull;
    uint32_t epoch = 0;
    size_t seenBodies = 0, seenColliders = 0;
    size_t inWorld = 0;
    float lastDt = 0.02f;
};

}  // namespace th

#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/compound_pairs.h"

namespace th {

namespace {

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
constexpr float kBoxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;

// What a btCollisionObject's user index says it is; its user pointer is the matching entry.
enum ObjectKind { kBodyObject = 1, kStaticObject = 2, kTriggerObject = 3 };

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(Quat q) {
    return std::isfinite(q.w) && finite(Vec3(q.x, q.y, q.z));
}

std::string str(Vec3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// "Unchanged" allows for rounding: a transform read back after the simulation wrote it, or
// written again with the value it had, differs from the original in the last bits only.
bool nearlyEqual(Vec3 a, Vec3 b) {
    const Vec3 d = glm::abs(a - b);
    const Vec3 m = glm::abs(a);
    return std::max({d.x, d.y, d.z}) <= 1e-5f * std::max({1.0f, m.x, m.y, m.z});
}

bool nearlyEqual(Quat a, Quat b) {
    const Quat q = glm::dot(a, b) < 0.0f ? -b : b;  // q and -q are the same rotation
    return std::max({std::abs(a.w - q.w), std::abs(a.x - q.x), std::abs(a.y - q.y),
                     std::abs(a.z - q.z)}) <= 1e-6f;
}

struct Placement {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

bool nearlyEqual(const Placement& a, const Placement& b) {
    return nearlyEqual(a.position, b.position) && nearlyEqual(a.rotation, b.rotation);
}

Placement placementOf(const Object& o) {
    return {o.position(), o.rotation()};
}

// Changes whenever the object's or an ancestor's local transform is set, or the chain of parents
// changes. Equal stamps let a step skip reading a placement; a changed stamp only says to read
// it, and the values read decide whether anything moved.
uint64_t stampOf(const Object& o) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const Object* p = &o; p; p = p->parent().get()) {
        uint64_t x =
            reinterpret_cast<uintptr_t>(p) ^ (p->transformVersion() * 0xbf58476d1ce4e5b9ull);
        x = (x ^ (x >> 31)) * 0x94d049bb133111ebull;
        h = (h ^ x ^ (x >> 29)) * 0xff51afd7ed558ccdull;
    }
    return h;
}

btTransform toBt(const Placement& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}

// `child` in the frame of `parent`.
Placement relative(const Placement& parent, const Placement& child) {
    const Quat inv = glm::conjugate(parent.rotation);
    return {inv * (child.position - parent.position), glm::normalize(inv * child.rotation)};
}

// Everything a collider's shapes are built from, to tell when they must be rebuilt.
struct ShapeKey {
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    float radius = 0.0f;
    std::vector<ColliderBox> boxes;
    Vec3 scale{1.0f};
    Placement offset;  // the collider's object in its body's frame (identity when on its own)
};

bool sameBoxes(const std::vector<ColliderBox>& a, const std::vector<ColliderBox>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ColliderBox& x, const ColliderBox& y) {
                          return x.center == y.center && x.size == y.size;
                      });
}

bool matches(const ShapeKey& k, const Collider& c, Vec3 scale, const Placement& offset) {
    return k.shape == c.shape && k.center == c.center && k.size == c.size && k.radius == c.radius &&
           sameBoxes(k.boxes, c.boxes) && nearlyEqual(k.scale, scale) &&
           nearlyEqual(k.offset, offset);
}

ShapeKey keyOf(const Collider& c, Vec3 scale, const Placement& offset) {
    return {c.shape, c.center, c.size, c.radius, c.boxes, scale, offset};
}

// The same volume as boxes that do not overlap, as few as a greedy sweep finds. The boxes' faces
// cut space into a grid; covered cells are joined into runs, the runs into slabs, the slabs into
// blocks, trying each order of the axes. Overlapping leaves would report one touch twice, and
// most seven-segment digits come out in fewer boxes than they are drawn with.
std::vector<ColliderBox> repartition(const std::vector<ColliderBox>& boxes) {
    constexpr float eps = 1e-5f;
    constexpr size_t kMaxCells = 4096;  // beyond that (unusual authoring) the boxes stay as given
    std::array<std::vector<float>, 3> cuts;
    for (const ColliderBox& b : boxes) {
        if (glm::any(glm::lessThanEqual(b.size, Vec3(eps)))) return boxes;  // flat: no cells
        for (int a = 0; a < 3; ++a) {
            cuts[a].push_back(b.center[a] - b.size[a] * 0.5f);
            cuts[a].push_back(b.center[a] + b.size[a] * 0.5f);
        }
    }
    std::array<int, 3> n{};
    for (int a = 0; a < 3; ++a) {
        std::sort(cuts[a].begin(), cuts[a].end());
        cuts[a].erase(std::unique(cuts[a].begin(), cuts[a].end(),
                                  [&](float x, float y) { return y - x <= eps; }),
                      cuts[a].end());
        n[a] = static_cast<int>(cuts[a].size()) - 1;
    }
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 ||
        static_cast<size_t>(n[0]) * static_cast<size_t>(n[1]) * static_cast<size_t>(n[2]) >
            kMaxCells)
        return boxes;
    auto at = [&](const std::array<int, 3>& c) { return (c[2] * n[1] + c[1]) * n[0] + c[0]; };
    std::vector<char> covered(static_cast<size_t>(n[0] * n[1] * n[2]), 0);
    for (const ColliderBox& b : boxes) {
        std::array<int, 3> from{}, to{};
        for (int a = 0; a < 3; ++a) {
            const float lo = b.center[a] - b.size[a] * 0.5f, hi = b.center[a] + b.size[a] * 0.5f;
            from[a] = to[a] = 0;
            while (from[a] < n[a] && cuts[a][from[a] + 1] <= lo + eps) ++from[a];
            to[a] = from[a];
            while (to[a] < n[a] && cuts[a][to[a]] < hi - eps) ++to[a];
        }
        std::array<int, 3> c{};
        for (c[2] = from[2]; c[2] < to[2]; ++c[2])
            for (c[1] = from[1]; c[1] < to[1]; ++c[1])
                for (c[0] = from[0]; c[0] < to[0]; ++c[0]) covered[at(c)] = 1;
    }
    std::vector<ColliderBox> best;
    std::array<int, 3> order{0, 1, 2};  // order[0] is swept first
    do {
        std::vector<char> free = covered;
        std::vector<ColliderBox> out;
        // Whether every cell of [lo, hi) is covered and not yet taken.
        auto open = [&](std::array<int, 3> lo, const std::array<int, 3>& hi) {
            std::array<int, 3> c{};
            for (c[2] = lo[2]; c[2] < hi[2]; ++c[2])
                for (c[1] = lo[1]; c[1] < hi[1]; ++c[1])
                    for (c[0] = lo[0]; c[0] < hi[0]; ++c[0])
                        if (!free[at(c)]) return false;
            return true;
        };
        std::array<int, 3> c{};
        for (c[order[2]] = 0; c[order[2]] < n[order[2]]; ++c[order[2]])
            for (c[order[1]] = 0; c[order[1]] < n[order[1]]; ++c[order[1]])
                for (c[order[0]] = 0; c[order[0]] < n[order[0]]; ++c[order[0]]) {
                    if (!free[at(c)]) continue;
                    std::array<int, 3> hi{c[0] + 1, c[1] + 1, c[2] + 1};
                    for (int k = 0; k < 3; ++k) {
                        const int a = order[k];
                        while (hi[a] < n[a]) {
                            std::array<int, 3> lo = c, next = hi;
                            lo[a] = hi[a];
                            next[a] = hi[a] + 1;
                            if (!open(lo, next)) break;
                            ++hi[a];
                        }
                    }
                    std::array<int, 3> t{};
                    for (t[2] = c[2]; t[2] < hi[2]; ++t[2])
                        for (t[1] = c[1]; t[1] < hi[1]; ++t[1])
                            for (t[0] = c[0]; t[0] < hi[0]; ++t[0]) free[at(t)] = 0;
                    const Vec3 lo(cuts[0][c[0]], cuts[1][c[1]], cuts[2][c[2]]);
                    const Vec3 up(cuts[0][hi[0]], cuts[1][hi[1]], cuts[2][hi[2]]);
                    out.push_back({(lo + up) * 0.5f, up - lo});
                }
        if (best.empty() || out.size() < best.size()) best = std::move(out);
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

// repartition() results by the boxes as authored: the copies of a template share their boxes,
// and a piece whose scale a tween changes gets its shape rebuilt every step.
class Partitions {
  public:
    const std::vector<ColliderBox>& of(const std::vector<ColliderBox>& boxes) {
        std::vector<float> key;
        key.reserve(boxes.size() * 6);
        for (const ColliderBox& b : boxes)
            key.insert(key.end(),
                       {b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z});
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        if (cache_.size() >= kMaxEntries) cache_.clear();  // boxes that keep changing
        return cache_.emplace(std::move(key), repartition(boxes)).first->second;
    }

  private:
    static constexpr size_t kMaxEntries = 256;
    std::map<std::vector<float>, std::vector<ColliderBox>> cache_;  // keys are finite
};

using Leaves = std::vector<std::unique_ptr<btCollisionShape>>;

// Adds the leaf shapes described by `k` to `into`, each tagged with `tag`. Returns what was wrong
// with the authored values ("" when nothing); a bad part is left out or corrected as it says.
std::string addLeaves(const ShapeKey& k, void* tag, btCompoundShape& into, Leaves& owned,
                      Partitions& partitions) {
    std::string problems;
    auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    const btTransform offset = toBt(k.offset);
    auto add = [&](std::unique_ptr<btCollisionShape> shape, Vec3 center) {
        shape->setUserPointer(tag);
        into.addChildShape(
            offset * btTransform(btQuaternion::getIdentity(), toBt(center * k.scale)), shape.get());
        owned.push_back(std::move(shape));
    };
    // Checks one authored box; `prefix` names its fields: "" for a Box collider, "boxes[i]." for
    // a compound's box.
    auto valid = [&](ColliderBox& b, const std::string& prefix) {
        if (!finite(b.center) || !finite(b.size)) {
            problem(prefix +
                    (finite(b.center) ? "size " + str(b.size) : "center " + str(b.center)) +
                    " is not finite; that box is left out");
            return false;
        }
        if (b.size.x < 0 || b.size.y < 0 || b.size.z < 0) {
            problem(prefix + "size " + str(b.size) +
                    " must not be negative; using its absolute value");
            b.size = glm::abs(b.size);
        }
        return true;
    };
    auto box = [&](const ColliderBox& b) {
        const Vec3 half = glm::max(glm::abs(b.size * k.scale) * 0.5f, Vec3(kMinExtent));
        auto shape = std::make_unique<btBoxShape>(toBt(half));
        // Bullet keeps the margin inside the box; it must stay below the thinnest half extent.
        shape->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
        add(std::move(shape), b.center);
    };
    switch (k.shape) {
        case ColliderShape::Box:
            if (ColliderBox b{k.center, k.size}; valid(b, "")) box(b);
            break;
        case ColliderShape::Sphere: {
            if (!finite(k.center) || !std::isfinite(k.radius)) {
                problem("center " + str(k.center) + " or radius " + std::to_string(k.radius) +
                        " is not finite; no shape");
                break;
            }
            if (k.radius < 0)
                problem("radius " + std::to_string(k.radius) + " must not be negative");
            const Vec3 s = glm::abs(k.scale);
            const float r = std::max(std::abs(k.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
            add(std::make_unique<btSphereShape>(r), k.center);
            break;
        }
        case ColliderShape::Compound: {
            if (k.boxes.empty()) problem("shape is Compound but boxes is empty; no shape");
            std::vector<ColliderBox> boxes;
            for (size_t i = 0; i < k.boxes.size(); ++i)
                if (ColliderBox b = k.boxes[i]; valid(b, "boxes[" + std::to_string(i) + "]."))
                    boxes.push_back(b);
            for (const ColliderBox& b : partitions.of(boxes)) box(b);
            break;
        }
        default:
            problem("shape " + std::to_string(static_cast<int>(k.shape)) +
                    " is not one of Box, Sphere, Compound; no shape");
            break;
    }
    return problems;
}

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
    float mass = 0, drag = 0, angularDrag = 0, dt = 0;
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

// Per-step velocity scale 1 / (1 + drag dt) as Bullet's damping, which scales by (1 - d)^dt.
float damping(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

}  // namespace

struct Physics::Impl {
    Impl(Physics& owner, Scene& scene, Log& log);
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

Physics::Impl::Impl(Physics& o, Scene& s, Log& l)
    : owner(o),
      scene(s),
      log(l),
      config(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(config.get())),
      compoundPairs(std::make_unique<CompoundPairs>(*dispatcher, *config)),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get())) {
    // Bounding boxes of sleeping and static objects are refreshed when this code moves them.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = kSolverIterations;
    world->getSolverInfo().m_leastSquaresResidualThreshold = kSolverResidual;
}

Physics::Impl::~Impl() {
    for (auto& [serial, b] : bodies)
        if (b->inWorld) world->removeRigidBody(b->body.get());
    for (auto& [serial, e] : colliders)
        if (e->solo) world->removeCollisionObject(e->solo.get());
}

void Physics::Impl::report(std::string& last, const char* kind, const Object& o,
                           const std::string& problem) {
    if (problem == last) return;
    last = problem;
    if (!problem.empty()) log(std::string(kind) + " on '" + o.path() + "': " + problem);
}

// ---- scene to simulation ----

void Physics::Impl::sync(float dt, bool query) {
    // Rays cast one after another with nothing moved or changed in between (the slots' rays of
    // one frame, a ray just after the step) find the simulation as the last one left it.
    if (query && scene.changeCount() == syncedAt) return;
    ++epoch;
    active.clear();
    triggers.clear();
    seenBodies = seenColliders = 0;
    for (Component* comp : scene.componentsOfType(RigidBody::Type())) {
        auto& rb = static_cast<RigidBody&>(*comp);
        auto& slot = bodies[rb.serial()];
        if (!slot) {
            slot = std::make_unique<BodyEntry>();
            slot->serial = rb.serial();
            slot->rb = Ref<RigidBody>(&rb);
        }
        BodyEntry& b = *slot;
        b.seen = epoch;
        ++seenBodies;
        b.gathered.clear();
        b.shapeDirty = false;
        b.wanted = rb.inPlay();
        if (b.wanted) {
            if (const uint64_t stamp = stampOf(rb.object()); stamp != b.stamp || !b.body) {
                b.now = placementOf(rb.object());
                b.stamp = stamp;
            }
            if (!finite(b.now.position) || !finite(b.now.rotation)) {
                report(b.problem, "RigidBody", rb.object(),
                       "its world position or rotation is not finite; left out of the simulation");
                b.wanted = false;
            }
        }
        if (b.wanted)
            active.push_back(&b);
        else
            leave(b);
    }
    for (Component* comp : scene.componentsOfType(Collider::Type()))
        syncCollider(static_cast<Collider&>(*comp), query);
    for (BodyEntry* b : active) syncBody(*b, dt, query);
    sweep();
    syncedAt = scene.changeCount();
}

void Physics::Impl::syncCollider(Collider& c, bool query) {
    auto& slot = colliders[c.serial()];
    if (!slot) {
        slot = std::make_unique<ColliderEntry>();
        slot->serial = c.serial();
        slot->collider = Ref<Collider>(&c);
    }
    ColliderEntry& e = *slot;
    e.seen = epoch;
    ++seenColliders;
    e.owner = nullptr;
    bool live = c.inPlay();
    BodyEntry* owner = nullptr;
    if (live) {
        if (RigidBody* rb = c.attachedRigidbody()) {
            auto it = bodies.find(rb->serial());
            owner = it != bodies.end() ? it->second.get() : nullptr;
            live = owner && owner->wanted;
        }
    }
    if (!live) {
        dropSolo(e);
        return;
    }
    const Object& o = c.object();
    if (const int layer = o.layer(); (layer < 0 || layer > 31) && layer != e.badLayer) {
        e.badLayer = layer;
        log("Collider on '" + o.path() + "': layer " + std::to_string(layer) +
            " is not a physics layer (0..31); rays never hit it");
    }
    e.owner = owner;
    e.trigger = c.isTrigger;
    const bool member = owner && !c.isTrigger;
    const bool onBodyObject = member && &o == &owner->rb->object();
    const uint64_t stamp = stampOf(o);
    const bool moved = stamp != e.stamp || !e.keyValid ||
                       (member && !onBodyObject && owner->stamp != e.ownerStamp);
    if (moved) {
        e.stamp = stamp;
        e.ownerStamp = member ? owner->stamp : 0;
        e.scale = o.lossyScale();
        e.offset = member && !onBodyObject ? relative(owner->now, placementOf(o)) : Placement{};
    }
    if (!finite(e.scale)) {
        report(e.problem, "Collider", o,
               "its world scale is not finite; left out of the simulation");
        dropSolo(e);
        e.owner = nullptr;
        return;
    }
    if (member) {
        dropSolo(e);
        if (!e.keyValid || (!query && !matches(e.key, c, e.scale, e.offset))) {
            e.key = keyOf(c, e.scale, e.offset);
            e.keyValid = true;
            owner->shapeDirty = true;
        }
        owner->gathered.push_back(&e);
        return;
    }
    const Placement p = moved || !e.solo ? placementOf(o) : e.placed;
    if (!finite(p.position) || !finite(p.rotation)) {
        report(e.problem, "Collider", o,
               "its world position or rotation is not finite; left out of the simulation");
        dropSolo(e);
        e.owner = nullptr;
        return;
    }
    if (!e.solo || (!query && !matches(e.key, c, e.scale, Placement{})))
        buildSolo(e, c, p, e.scale);
    else if (!nearlyEqual(p, e.placed))
        moveSolo(e, p);
    if (c.isTrigger) triggers.push_back(&e);
}

Params Physics::Impl::paramsOf(BodyEntry& b, const RigidBody& rb, float dt) {
    std::string problems;
    auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    Params p;
    p.kinematic = rb.isKinematic;
    p.mass = rb.mass;
    if (!std::isfinite(rb.mass) || rb.mass <= 0.0f) {
        problem("mass " + std::to_string(rb.mass) + " must be a number above 0; using 1");
        p.mass = 1.0f;
    }
    auto drag = [&](float value, const char* field) {
        if (std::isfinite(value) && value >= 0.0f) return damping(value, dt);
        problem(std::string(field) + " " + std::to_string(value) +
                " must be a number of 0 or more; using 0");
        return 0.0f;
    };
    p.linearDamping = drag(rb.drag, "drag");
    p.angularDamping = drag(rb.angularDrag, "angularDrag");
    p.constraints = rb.constraints();
    if (static_cast<unsigned>(p.constraints) >
        static_cast<unsigned>(RigidbodyConstraints::FreezeAll)) {
        problem("constraints " + std::to_string(static_cast<int>(p.constraints)) +
                " is not one of None, FreezePositionY, FreezeRotation, FreezeAll; using None");
        p.constraints = RigidbodyConstraints::None;
    }
    p.gravity = rb.useGravity && finite(owner.gravity) ? owner.gravity : Vec3(0.0f);
    report(b.problem, "RigidBody", rb.object(), problems);
    return p;
}

void Physics::Impl::syncBody(BodyEntry& b, float dt, bool query) {
    RigidBody& rb = *b.rb;
    if (!b.body) {
        b.shape = makeCompound();
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.shape.get());
        info.m_friction = kFriction;
        info.m_linearSleepingThreshold = kLinearSleep;
        info.m_angularSleepingThreshold = kAngularSleep;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(kBodyObject);
        b.body->setUserPointer(&b);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.written = b.now;
    }
    btRigidBody& body = *b.body;
    const ParamInputs inputs{rb.mass,       rb.drag,        rb.angularDrag,   dt,
                             rb.useGravity, rb.isKinematic, rb.constraints(), owner.gravity};
    if (!b.inputsValid || !(inputs == b.inputs)) {
        b.wantedParams = paramsOf(b, rb, dt);
        b.inputs = inputs;
        b.inputsValid = true;
    }
    const Params& want = b.wantedParams;
    const bool reapply = !query || !b.inWorld;
    const bool reshape = !b.inWorld || (reapply && (b.shapeDirty || b.gathered != b.members));
    if (b.inWorld && (reshape || (reapply && want.kinematic != b.applied.kinematic))) {
        wakeAround(body);
        world->removeRigidBody(&body);
        b.inWorld = false;
        --inWorld;
    }
    if (reshape) buildBodyShape(b);
    if (reshape || (reapply && !(want == b.applied))) applyParams(b, want);
    if (!b.inWorld) {
        if (!nearlyEqual(b.now, b.written) || !rb.motion_.simulated) {
            body.setCenterOfMassTransform(toBt(b.now));
            body.setInterpolationWorldTransform(body.getWorldTransform());
            b.written = b.now;
        }
        if (b.applied.kinematic)
            world->addRigidBody(&body, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::DefaultFilter);
        else
            world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::StaticFilter);
        body.activate(true);
        b.inWorld = true;
        ++inWorld;
    } else if (!nearlyEqual(b.now, b.written)) {
        teleport(b, b.now);
    }
    if (!query) applyCommands(b, rb);
}

void Physics::Impl::buildBodyShape(BodyEntry& b) {
    auto shape = makeCompound(static_cast<int>(b.gathered.size()));
    Leaves leaves;
    for (ColliderEntry* e : b.gathered)
        report(e->problem, "Collider", e->collider->object(),
               addLeaves(e->key, e, *shape, leaves, partitions));
    b.body->setCollisionShape(shape.get());
    b.shape = std::move(shape);
    b.leaves = std::move(leaves);
    b.members = b.gathered;
}

void Physics::Impl::applyParams(BodyEntry& b, const Params& p) {
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (p.kinematic) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        // Without the static flag Bullet lets a still kinematic body sleep, so that it does not
        // keep waking the bodies resting against it.
        flags = (body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                ~btCollisionObject::CF_STATIC_OBJECT;
    } else {
        btVector3 inertia(p.mass / 6.0f, p.mass / 6.0f, p.mass / 6.0f);  // a unit cube's
        if (b.shape->getNumChildShapes() > 0) b.shape->calculateLocalInertia(p.mass, inertia);
        body.setMassProps(p.mass, inertia);
        flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    }
    body.setCollisionFlags(flags);
    const bool holdAll = p.constraints == RigidbodyConstraints::FreezeAll;
    const btVector3 linear = holdAll ? btVector3(0, 0, 0)
                             : p.constraints == RigidbodyConstraints::FreezePositionY
                                 ? btVector3(1, 0, 1)
                                 : btVector3(1, 1, 1);
    const btVector3 angular = holdAll || p.constraints == RigidbodyConstraints::FreezeRotation
                                  ? btVector3(0, 0, 0)
                                  : btVector3(1, 1, 1);
    body.setLinearFactor(linear);
    body.setAngularFactor(angular);
    body.setLinearVelocity(body.getLinearVelocity() * linear);
    body.setAngularVelocity(body.getAngularVelocity() * angular);
    body.setDamping(p.linearDamping, p.angularDamping);
    body.setGravity(toBt(p.gravity));
    body.updateInertiaTensor();
    b.applied = p;
}

void Physics::Impl::applyCommands(BodyEntry& b, RigidBody& rb) {
    RigidBody::Motion& m = rb.motion_;
    btRigidBody& body = *b.body;
    const bool kinematic = b.applied.kinematic;
    if (m.move && finite(*m.move)) {
        const btTransform& t = body.getWorldTransform();
        const btTransform to(t.getRotation(), toBt(*m.move));
        if (kinematic) {
            // The previous place stays the interpolation start, so Bullet derives the velocity
            // with which the body pushes what is in the way.
            body.setWorldTransform(to);
            world->updateSingleAabb(&body);
            body.activate(true);
            b.kinematicMoved = true;
        } else {
            teleport(b, {*m.move, toQuat(t.getRotation())});
            b.written = b.now;
        }
    }
    if (!kinematic) {
        if (m.velocitySet) {
            body.setLinearVelocity(toBt(m.velocity) * body.getLinearFactor());
            body.activate(true);
        }
        if (m.angularVelocitySet) {
            body.setAngularVelocity(toBt(m.angularVelocity) * body.getAngularFactor());
            body.activate(true);
        }
        const Vec3 force = m.force + m.acceleration * b.applied.mass;
        if (force != Vec3(0.0f) && finite(force)) {
            body.applyCentralForce(toBt(force));
            body.activate(true);
        }
    }
    if (m.wake) {
        body.activate(true);
        // A woken body is about to move: the rest window starts again, or a body that was held
        // still (by its transform) would be judged at rest in its first steps of falling.
        b.restQuiet = 0.0f;
    }
    m.move.reset();
    m.velocitySet = m.angularVelocitySet = m.wake = false;
    m.force = m.acceleration = Vec3(0.0f);
}

void Physics::Impl::teleport(BodyEntry& b, const Placement& p) {
    btRigidBody& body = *b.body;
    wakeAround(body);  // what rested on it must not hang in the air
    body.setCenterOfMassTransform(toBt(p));
    body.setInterpolationWorldTransform(body.getWorldTransform());  // a jump, not a motion
    world->updateSingleAabb(&body);
    body.activate(true);
    b.written = p;
}

void Physics::Impl::leave(BodyEntry& b) {
    if (b.inWorld) {
        wakeAround(*b.body);
        world->removeRigidBody(b.body.get());
        b.inWorld = false;
        --inWorld;
    }
    // Dropping the shape keeps no leaf pointing at a collider entry that may go meanwhile.
    if (b.body && b.shape->getNumChildShapes() > 0) {
        b.shape = makeCompound();
        b.body->setCollisionShape(b.shape.get());
        b.leaves.clear();
    }
    b.members.clear();
    if (RigidBody* rb = b.rb.get()) rb->motion_.simulated = false;
}

void Physics::Impl::buildSolo(ColliderEntry& e, const Collider& c, const Placement& p, Vec3 scale) {
    dropSolo(e);
    e.key = keyOf(c, scale, Placement{});
    e.keyValid = true;
    e.shape = makeCompound();
    report(e.problem, "Collider", c.object(), addLeaves(e.key, &e, *e.shape, e.leaves, partitions));
    e.solo = std::make_unique<btCollisionObject>();
    e.solo->setCollisionShape(e.shape.get());
    e.solo->setWorldTransform(toBt(p));
    e.solo->setUserPointer(&e);
    e.solo->setFriction(kFriction);
    e.placed = p;
    e.version = ++changes;
    if (c.isTrigger) {
        // Paired with nothing by the broadphase; the trigger pass asks for its overlaps itself.
        // Kept active, since Bullet's box tests skip two inactive objects (a sleeping body).
        e.solo->setActivationState(DISABLE_DEACTIVATION);
        e.solo->setUserIndex(kTriggerObject);
        e.solo->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world->addCollisionObject(e.solo.get(), btBroadphaseProxy::SensorTrigger, 0);
    } else {
        // Inactive: pairs of it and a sleeping body get no narrow phase, and its bounding box is
        // refreshed only when it is moved here.
        e.solo->setActivationState(ISLAND_SLEEPING);
        e.solo->setUserIndex(kStaticObject);
        e.solo->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world->addCollisionObject(e.solo.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::DefaultFilter);
        wakeAround(*e.solo);
    }
}

void Physics::Impl::moveSolo(ColliderEntry& e, const Placement& p) {
    const bool solid = !e.trigger;
    if (solid) wakeAround(*e.solo);
    e.solo->setWorldTransform(toBt(p));
    world->updateSingleAabb(e.solo.get());
    if (solid) wakeAround(*e.solo);
    e.placed = p;
    e.version = ++changes;
}

void Physics::Impl::dropSolo(ColliderEntry& e) {
    if (!e.solo) return;
    e.keyValid = false;
    if (!e.trigger) wakeAround(*e.solo);
    world->removeCollisionObject(e.solo.get());
    e.solo.reset();
    e.shape.reset();
    e.leaves.clear();
}

void Physics::Impl::sweep() {
    // Removed in serial order: the order of the simulation's object list decides its results.
    if (seenBodies != bodies.size()) {
        std::vector<uint64_t> dead;
        for (auto& [serial, b] : bodies)
            if (b->seen != epoch) dead.push_back(serial);
        std::sort(dead.begin(), dead.end());
        for (uint64_t s : dead) {
            leave(*bodies[s]);
            bodies.erase(s);
        }
    }
    if (seenColliders != colliders.size()) {
        std::vector<uint64_t> dead;
        for (auto& [serial, e] : colliders)
            if (e->seen != epoch) dead.push_back(serial);
        std::sort(dead.begin(), dead.end());
        for (uint64_t s : dead) {
            dropSolo(*colliders[s]);
            colliders.erase(s);
        }
    }
}

void Physics::Impl::wakeAround(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy) return;
    struct Waker : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        bool process(const btBroadphaseProxy* p) override {
            auto* other = static_cast<btCollisionObject*>(p->m_clientObject);
            if (other != self && other->getUserIndex() == kBodyObject &&
                !other->isStaticOrKinematicObject())
                other->activate();
            return true;
        }
    } waker;
    waker.self = &o;
    broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, waker);
}

// ---- simulation to scene ----

void Physics::Impl::settle(BodyEntry& b, float dt) {
    btRigidBody& body = *b.body;
    const btTransform& t = body.getWorldTransform();
    const Placement now{toVec(t.getOrigin()), toQuat(t.getRotation())};
    const bool asleep = body.getActivationState() == ISLAND_SLEEPING || b.applied.kinematic;
    const float turned =
        2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(now.rotation, b.restAnchor.rotation))));
    if (asleep || glm::length(now.position - b.restAnchor.position) > kRestDistance ||
        turned > kRestAngle) {
        b.restAnchor = now;
        b.restQuiet = 0.0f;
        if (b.restCalm) body.setSleepingThresholds(kLinearSleep, kAngularSleep);
        b.restCalm = false;
        return;
    }
    b.restQuiet += dt;
    if (!b.restCalm && b.restQuiet >= kRestWindow) {
        body.setSleepingThresholds(1e6f, 1e6f);
        body.setDeactivationTime(gDeactivationTime);
        b.restCalm = true;
    }
}

void Physics::Impl::writeBack(float dt) {
    for (BodyEntry* b : active) {
        RigidBody* rb = b->rb.get();
        if (!b->inWorld || !rb) continue;
        const btRigidBody& body = *b->body;
        const btTransform& t = body.getWorldTransform();
        if (b->applied.kinematic ? b->kinematicMoved : body.isActive()) {
            Object& o = rb->object();
            o.setPosition(toVec(t.getOrigin()));
            o.setRotation(toQuat(t.getRotation()));
            b->written = placementOf(o);
        }
        if (body.isActive() || b->kinematicMoved || !sameTransform(t, b->seenAt)) {
            b->version = ++changes;
            b->seenAt = t;
        }
        b->kinematicMoved = false;
        settle(*b, dt);
        RigidBody::Motion& m = rb->motion_;
        m.velocity = toVec(body.getLinearVelocity());
        m.angularVelocity = toVec(body.getAngularVelocity());
        m.position = toVec(t.getOrigin());
        m.sleeping = body.getActivationState() == ISLAND_SLEEPING;
        m.simulated = true;
    }
    // Triggers riding on bodies follow them.
    for (ColliderEntry* e : triggers) {
        if (!e->owner) continue;
        if (Collider* c = e->collider.get()) {
            const Placement p = placementOf(c->object());
            if (!nearlyEqual(p, e->placed)) moveSolo(*e, p);
        }
    }
}

// ---- triggers ----

namespace {

// Collects the collider entries whose leaf shapes touch the trigger's.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    const BodyEntry* selfBody = nullptr;
    bool selfStatic = false;
    std::vector<ColliderEntry*> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || (selfBody && o->getUserPointer() == selfBody)) return false;
        // Two things without a body do not report each other.
        if (selfStatic && o->getUserIndex() != kBodyObject) {
            const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
            return e && e->owner;
        }
        return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0.0f) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        if (auto* e = static_cast<ColliderEntry*>(other->getCollisionShape()->getUserPointer()))
            hits.push_back(e);
        return 0;
    }
};

void deliver(const Ref<Collider>& hearer, void (Component::*moment)(Collider&),
             const Ref<Collider>& other) {
    const Collider* h = hearer.get();
    // A collider being destroyed is gone for the physics: nothing is heard from or by it.
    if (!h || h->destroyRequested() || !other || other->destroyRequested()) return;
    std::vector<ComponentRef> comps;
    for (const Component* c : h->object().components()) comps.push_back(c->ref());
    for (const ComponentRef& r : comps) {
        Component* c = r.get();
        Collider* o = other.get();
        if (!o || o->destroyRequested()) return;
        if (c && c->inPlay()) (c->*moment)(*o);
    }
}

}  // namespace

const std::vector<ColliderEntry*>& Physics::Impl::touching(ColliderEntry& t) {
    struct Near : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        std::vector<std::pair<const btCollisionObject*, uint64_t>> found;
        bool process(const btBroadphaseProxy* p) override {
            const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
            if (o == self) return true;
            const uint64_t version =
                o->getUserIndex() == kBodyObject
                    ? static_cast<const BodyEntry*>(o->getUserPointer())->version
                    : static_cast<const ColliderEntry*>(o->getUserPointer())->version;
            found.emplace_back(o, version);
            return true;
        }
    } near;
    near.self = t.solo.get();
    btVector3 lo, hi;
    t.solo->getCollisionShape()->getAabb(t.solo->getWorldTransform(), lo, hi);
    broadphase->aabbTest(lo, hi, near);
    if (t.tested && t.testedVersion == t.version && near.found == t.near) return t.touched;
    OverlapCollector collect;
    collect.self = t.solo.get();
    collect.selfBody = t.owner;
    collect.selfStatic = !t.owner;
    world->contactTest(t.solo.get(), collect);
    t.near = std::move(near.found);
    t.touched = std::move(collect.hits);
    t.testedVersion = t.version;
    t.tested = true;
    return t.touched;
}

void Physics::Impl::updateTriggers() {
    found.clear();
    for (ColliderEntry* t : triggers) {
        for (ColliderEntry* o : touching(*t)) {
            if (o == t || (o->owner && o->owner == t->owner) || (!o->owner && !t->owner)) continue;
            const bool otherFirst = o->trigger && o->serial < t->serial;
            found.push_back({std::min(t->serial, o->serial), std::max(t->serial, o->serial),
                             otherFirst ? o->collider : t->collider,
                             otherFirst ? t->collider : o->collider});
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    std::vector<Overlap> exits, enters, stays;
    std::set_difference(overlaps.begin(), overlaps.end(), found.begin(), found.end(),
                        std::back_inserter(exits));
    std::set_difference(found.begin(), found.end(), overlaps.begin(), overlaps.end(),
                        std::back_inserter(enters));
    std::set_intersection(found.begin(), found.end(), overlaps.begin(), overlaps.end(),
                          std::back_inserter(stays));
    overlaps.swap(found);

    // A handler may deactivate, disable or destroy a collider of a later event in this step: its
    // enters and stays are then not sent, and an enter not sent is not recorded either (so that
    // no exit without an enter follows). Its exit comes at the next step.
    auto inPlay = [](const Overlap& o) {
        const Collider* a = o.ca.get();
        const Collider* b = o.cb.get();
        return a && b && a->inPlay() && b->inPlay();
    };
    auto both = [](const Overlap& o, void (Component::*moment)(Collider&)) {
        deliver(o.ca, moment, o.cb);
        deliver(o.cb, moment, o.ca);
    };
    for (const Overlap& o : exits) both(o, &Component::onTriggerExit);
    for (const Overlap& o : enters) {
        if (inPlay(o))
            both(o, &Component::onTriggerEnter);
        else
            overlaps.erase(std::lower_bound(overlaps.begin(), overlaps.end(), o));
    }
    for (const Overlap& o : stays)
        if (inPlay(o)) both(o, &Component::onTriggerStay);
}

// ---- Physics ----

Physics::Physics(Scene& scene, Log& log) : impl_(std::make_unique<Impl>(*this, scene, log)) {}

Physics::~Physics() = default;

void Physics::step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    m.lastDt = dt;
    m.sync(dt);
    m.world->stepSimulation(dt, 0, dt);
    m.writeBack(dt);
    // What the step wrote to the scene is what the simulation holds.
    m.syncedAt = m.scene.changeCount();
    m.updateTriggers();
}

size_t Physics::bodyCount() const {
    return impl_->inWorld;
}

namespace {

struct NearestHit : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    bool hitTriggers = true;
    const ColliderEntry* entry = nullptr;
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return hitTriggers || o->getUserIndex() != kTriggerObject;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
        if (shape->isCompound() && r.m_localShapeInfo) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            const int i = r.m_localShapeInfo->m_triangleIndex;
            if (i >= 0 && i < compound->getNumChildShapes()) shape = compound->getChildShape(i);
        }
        const auto* e = static_cast<const ColliderEntry*>(shape->getUserPointer());
        const Collider* c = e ? e->collider.get() : nullptr;
        if (!c || !c->inPlay()) return m_closestHitFraction;
        const int layer = c->object().layer();
        if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) return m_closestHitFraction;
        entry = e;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
    impl_->sync(impl_->lastDt, true);
    return impl_->cast(ray, maxDistance, layerMask);
}

std::vector<std::optional<RaycastHit>> Physics::raycasts(const std::vector<Ray>& rays,
                                                         float maxDistance, uint32_t layerMask) {
    impl_->sync(impl_->lastDt, true);
    return peek(rays, maxDistance, layerMask);
}

std::vector<std::optional<RaycastHit>> Physics::peek(const std::vector<Ray>& rays,
                                                     float maxDistance, uint32_t layerMask) {
    std::vector<std::optional<RaycastHit>> hits;
    hits.reserve(rays.size());
    for (const Ray& ray : rays) hits.push_back(impl_->cast(ray, maxDistance, layerMask));
    return hits;
}

std::optional<RaycastHit> Physics::Impl::cast(const Ray& ray, float maxDistance,
                                              uint32_t layerMask) {
    Impl& m = *this;
    const float len = glm::length(ray.direction);
    if (!finite(ray.origin) || !finite(ray.direction) || !(len > 1e-12f) || !(maxDistance > 0.0f))
        return std::nullopt;
    const Vec3 dir = ray.direction / len;
    // No farther than the far corner of everything in the world, so that an endless ray keeps
    // the precision of its hit distance.
    btVector3 lo, hi;
    m.broadphase->getBroadphaseAabb(lo, hi);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(),
                          i & 4 ? hi.z() : lo.z());
        reach = std::max(reach, glm::length(corner - ray.origin));
    }
    const float length = std::min(maxDistance, reach + 1.0f);
    NearestHit cb;
    cb.layerMask = layerMask;
    cb.hitTriggers = owner.queriesHitTriggers;
    m.world->rayTest(toBt(ray.origin), toBt(ray.origin + dir * length), cb);
    if (!cb.entry) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.entry->collider.get();
    hit.object = hit.collider->objectRef();
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = ray.origin + dir * hit.distance;
    hit.normal = cb.normal.fuzzyZero() ? Vec3(0.0f) : glm::normalize(toVec(cb.normal));
    return hit;
}

}  // namespace th

/*
 * Mirrors the scene's rigid bodies and colliders into a Bullet world, steps it, copies the results
 * back and casts rays against it. Sync visits bodies before colliders, because a collider looks up
 * its body's entry and adds itself to that body's gathered list; the body's compound shape is then
 * built from the list. A collider that is not a solid part of a body becomes a collision object of
 * its own, the entry's solo. Rays run the same sync in query mode, which places objects but leaves
 * new shapes, parameters and queued commands of bodies already in the world to the next step.
 * Entries are kept by component serial, and an epoch number tells which components were still
 * there in the latest sync.
 */
#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics_impl.h"

namespace th {

using namespace physics_detail;

namespace {

// Per-step velocity scale 1 / (1 + drag dt) as Bullet's damping, which scales by (1 - d)^dt.
float damping(float drag, float dt) {
    // Written as negated comparisons so that NaN also ends here, with no damping.
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
    // With drag 1 and dt 0.02 this is 1 - 1.02^-50, about 0.63; Bullet then scales the velocity by
    // 0.37^0.02, which is 1/1.02 again.
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

}  // namespace

// The parts hold raw pointers to one another, so the configuration and dispatcher must exist
// before the world and outlive it. The compound pair test is registered before the world can ask
// the dispatcher for an algorithm.
Physics::Impl::Impl(Physics& o, Scene& s, Log& l,
                    std::unique_ptr<btDefaultCollisionConfiguration> kept)
    : owner(o),
      scene(s),
      log(l),
      config(kept ? std::move(kept) : std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(config.get())),
      compoundPairs(std::make_unique<CompoundPairs>(*dispatcher, *config)),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get())) {
    // Bounding boxes of sleeping and static objects are refreshed when this code moves them.
    world->setForceUpdateAllAabbs(false);
    // An upper limit: Bullet stops iterating sooner once the residual is down to the threshold set
    // next.
    world->getSolverInfo().m_numIterations = kSolverIterations;
    world->getSolverInfo().m_leastSquaresResidualThreshold = kSolverResidual;
}

// The world keeps raw pointers to objects the entries own, so they are taken out while both sides
// still exist.
Physics::Impl::~Impl() {
    for (auto& [serial, b] : bodies)
        if (b->inWorld) world->removeRigidBody(b->body.get());
    for (auto& [serial, e] : colliders)
        if (e->solo) world->removeCollisionObject(e->solo.get());
}

// Logs a problem when it differs from the last one reported for the same entry, so a lasting fault
// does not fill the log at each sync. An empty problem logs nothing but clears the memory, so the
// same fault is logged again if it returns.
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
    // Entries met below are stamped with this number; sweep() removes those that still carry an
    // older one.
    ++epoch;
    active.clear();
    triggers.clear();
    seenBodies = seenColliders = 0;
    // Templates never take part, and the game scene holds dozens of them (the pieces).
    for (Component* comp : scene.componentsOfType(RigidBody::Type())) {
        if (comp->object().isTemplate()) continue;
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
        // Filled again by syncCollider() and compared with the members of the current shape in
        // syncBody().
        b.gathered.clear();
        b.shapeDirty = false;
        b.wanted = rb.inPlay();
        if (b.wanted) {
            // The placement is read again only when the object's stamp has changed or there is no
            // Bullet body yet; otherwise the last one stands.
            if (const uint64_t stamp = stampOf(rb.object()); stamp != b.stamp || !b.body) {
                b.now = placementOf(rb.object());
                b.stamp = stamp;
            }
            if (!finite(b.now.position) || !finite(b.now.rotation)) {
                report(b.problem, "RigidBody", rb.object(),
                       "its world position or rotation is not finite; left out of the simulation");
                // This takes the body's colliders out as well, since syncCollider() drops those
                // whose owner is not wanted.
                b.wanted = false;
            }
        }
        if (b.wanted)
            active.push_back(&b);
        else
            leave(b);
    }
    for (Component* comp : scene.componentsOfType(Collider::Type()))
        if (!comp->object().isTemplate()) syncCollider(static_cast<Collider&>(*comp), query);
    // Has to wait until the collider pass is through: the gathered lists and shapeDirty flags are
    // complete only then.
    for (BodyEntry* b : active) syncBody(*b, dt, query);
    sweep();
    syncedAt = scene.changeCount();
}

// Sorts a collider into one of three states: dropped (out of play, body not wanted, or values not
// finite), member of its body's compound (solid with a body), or solo. A trigger on a body is solo
// too, but keeps its owner so that writeBack() can carry it along.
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
            // A collider whose body has no entry or is not wanted is dropped, rather than left
            // standing in the world as a static one.
            live = owner && owner->wanted;
        }
    }
    if (!live) {
        dropSolo(e);
        return;
    }
    const Object& o = c.object();
    // The last bad layer is remembered: layer 40 is logged once, and a change to 41 is logged
    // anew. The collider still takes part in contacts.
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
    // A member on a child object has an offset that depends on two placements, so a new stamp on
    // the body counts as a move too. On the body's own object the offset is the identity and the
    // body's stamp does not matter.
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
        // During a query an outdated key is left alone, so the next step still sees the difference
        // and rebuilds the shape.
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
    // A changed shape means building the object anew, while a changed place only moves it. The key
    // of a solo has the identity as its offset, since the object's own transform carries the
    // placement.
    if (!e.solo || (!query && !matches(e.key, c, e.scale, Placement{})))
        buildSolo(e, c, p, e.scale);
    else if (!nearlyEqual(p, e.placed))
        moveSolo(e, p);
    if (c.isTrigger) triggers.push_back(&e);
}

// Turns the component's values into ones Bullet can take, replacing bad ones here and leaving the
// component as it is. The problems are joined into one text, so mass 0 together with drag -1 gives
// a single log entry with both parts.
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
    if (std::isfinite(rb.friction) && rb.friction >= 0.0f)
        p.friction = rb.friction;
    else
        problem("friction " + std::to_string(rb.friction) +
                " must be a number of 0 or more; using " + std::to_string(kFriction));
    p.constraints = rb.constraints();
    // As unsigned, a negative value wraps to a large one, so one comparison catches both ends. It
    // relies on FreezeAll being the highest enumerator.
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

// Brings one body up to date in a fixed order: work out the parameters, leave the world if
// something fixed at insertion changes, rebuild the shape, apply the parameters, enter the world
// or teleport, and last run the queued commands.
void Physics::Impl::syncBody(BodyEntry& b, float dt, bool query) {
    RigidBody& rb = *b.rb;
    if (!b.body) {
        b.shape = makeCompound();
        // The mass of 1 and the empty compound are placeholders: a new body is not in the world
        // yet, so the shape and parameters are set further down in this same call.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.shape.get());
        info.m_friction = kFriction;
        info.m_linearSleepingThreshold = kLinearSleep;
        info.m_angularSleepingThreshold = kAngularSleep;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(kBodyObject);
        b.body->setUserPointer(&b);
        // Without this flag, adding the body to the world would overwrite its own gravity with the
        // world's.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.written = b.now;
    }
    btRigidBody& body = *b.body;
    // The time step is among the inputs because damping is derived from it; a different dt means
    // new damping even when the component is unchanged.
    const ParamInputs inputs{rb.mass,       rb.drag,        rb.angularDrag,   rb.friction,  dt,
                             rb.useGravity, rb.isKinematic, rb.constraints(), owner.gravity};
    if (!b.inputsValid || !(inputs == b.inputs)) {
        b.wantedParams = paramsOf(b, rb, dt);
        b.inputs = inputs;
        b.inputsValid = true;
    }
    const Params& want = b.wantedParams;
    const bool reapply = !query || !b.inWorld;
    // The lists are compared by entry and order, so a collider added, removed or listed in another
    // order rebuilds the compound. For a body already in the world, a query puts this off.
    const bool reshape = !b.inWorld || (reapply && (b.shapeDirty || b.gathered != b.members));
    if (b.inWorld && (reshape || (reapply && want.kinematic != b.applied.kinematic))) {
        // Has to come before the removal, which destroys the broadphase proxy that wakeAround()
        // searches with.
        wakeAround(body);
        world->removeRigidBody(&body);
        b.inWorld = false;
        // The entry's inWorld is a flag and this one the count behind bodyCount(); they change
        // together.
        --inWorld;
    }
    if (reshape) buildBodyShape(b);
    // After the shape, because the inertia is computed from it; a new shape therefore applies the
    // parameters again even when they are equal.
    if (reshape || (reapply && !(want == b.applied))) applyParams(b, want);
    if (!b.inWorld) {
        // A body taken out just for a rebuild keeps Bullet's own transform while the scene still
        // agrees with what was last written. One that went through leave() has simulated cleared
        // and is placed afresh.
        if (!nearlyEqual(b.now, b.written) || !rb.motion_.simulated) {
            body.setCenterOfMassTransform(toBt(b.now));
            body.setInterpolationWorldTransform(body.getWorldTransform());
            b.written = b.now;
        }
        // Kinematic bodies join the static group and accept only the default one, so they pair
        // with dynamic bodies but not with each other or with static colliders.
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
        // Reached when the object was moved from outside: written holds the placement read back
        // after the last write, so the simulation's own results do not count as a move.
        teleport(b, b.now);
    }
    // Commands wait for a real step; a ray leaves forces and velocities queued.
    if (!query) applyCommands(b, rb);
}

// Fills a new compound from the gathered colliders, each leaf tagged with its entry so that a ray
// hit can be traced back to the collider. syncBody() calls this while the body is out of the
// world.
void Physics::Impl::buildBodyShape(BodyEntry& b) {
    auto shape = makeCompound(static_cast<int>(b.gathered.size()));
    Leaves leaves;
    for (ColliderEntry* e : b.gathered)
        report(e->problem, "Collider", e->collider->object(),
               addLeaves(e->key, e, *shape, leaves, partitions));
    // The body is switched to the new shape before the old one and its leaves are released by the
    // moves below.
    b.body->setCollisionShape(shape.get());
    b.shape = std::move(shape);
    b.leaves = std::move(leaves);
    b.members = b.gathered;
}

void Physics::Impl::applyParams(BodyEntry& b, const Params& p) {
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (p.kinematic) {
        // Mass 0 makes Bullet set the static flag by itself, so the flags are read again after
        // this call and the flag taken off.
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        // Without the static flag Bullet lets a still kinematic body sleep, so that it does not
        // keep waking the bodies resting against it.
        flags = (body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                ~btCollisionObject::CF_STATIC_OBJECT;
    } else {
        // A cube of side 1 has inertia m(1 + 1)/12 = m/6 about each axis, so mass 3 gives 0.5. It
        // stands in for a body without shapes, which would otherwise have none.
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
    // Bullet applies the factors to forces and impulses, not to velocity already gained. Under
    // FreezePositionY a velocity of (1, 2, 3) becomes (1, 0, 3) here; otherwise the body would
    // drift on along the frozen axis.
    body.setLinearVelocity(body.getLinearVelocity() * linear);
    body.setAngularVelocity(body.getAngularVelocity() * angular);
    body.setDamping(p.linearDamping, p.angularDamping);
    body.setFriction(p.friction);
    // Bullet turns this acceleration into a force with the body's current mass, so it has to
    // follow setMassProps().
    body.setGravity(toBt(p.gravity));
    // setMassProps() changes just the local inertia; the world-space tensor used by the solver has
    // to be refreshed from it.
    body.updateInertiaTensor();
    b.applied = p;
}

// Carries out what was asked of the component since the last step. The requests are cleared at the
// end even when they were ignored, such as a force on a kinematic body, so they do not pile up for
// later.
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
            // Tells writeBack() to copy the new place to the object, which for a kinematic body
            // happens only after such a move.
            b.kinematicMoved = true;
        } else {
            teleport(b, {*m.move, toQuat(t.getRotation())});
            // teleport() has just recorded the target, but the scene object still stands at b.now.
            // Written must say what the scene holds until writeBack() updates it.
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
        // An acceleration becomes a force through the corrected mass: 5 with mass 2 adds 10. A
        // zero sum is skipped so that it does not wake the body.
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

// Moves a body at once and keeps its velocity. wakeAround() searches the box the broadphase still
// holds for the old place, so it must run before the box is updated.
void Physics::Impl::teleport(BodyEntry& b, const Placement& p) {
    btRigidBody& body = *b.body;
    wakeAround(body);  // what rested on it must not hang in the air
    body.setCenterOfMassTransform(toBt(p));
    body.setInterpolationWorldTransform(body.getWorldTransform());  // a jump, not a motion
    world->updateSingleAabb(&body);
    body.activate(true);
    b.written = p;
}

// Takes a body out of the simulation but keeps its Bullet object for a return. It runs at each
// sync while the body is out of play, so repeating it must change nothing.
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
    // The component may be gone already when sweep() calls this for a removed body.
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
    // One counter serves bodies and colliders alike, so a new version number differs from those
    // given out before.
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
        // Pairs with the default group only, which leaves out other static colliders and kinematic
        // bodies.
        world->addCollisionObject(e.solo.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::DefaultFilter);
        // Possible only now that the object has a broadphase proxy; bodies asleep where it
        // appeared are woken to react to it.
        wakeAround(*e.solo);
    }
}

// A solid collider wakes bodies twice: around its old box, where something may have lost its
// support, and around the new one, where it may now be in the way.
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
    // Makes the next syncCollider() work out scale, offset and key again, also when the collider
    // returns as a member of a body.
    e.keyValid = false;
    if (!e.trigger) wakeAround(*e.solo);
    world->removeCollisionObject(e.solo.get());
    // Released from the outside in: the object points at the compound, and the compound at its
    // leaves.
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

// Wakes the dynamic bodies whose broadphase boxes overlap this object's box, which may include
// some that are merely near. An object outside the world has no proxy and wakes nothing.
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
    // Judges rest by how far the body has strayed from an anchor, not by its speed, so one that
    // trembles on the spot can still fall asleep.
    btRigidBody& body = *b.body;
    const btTransform& t = body.getWorldTransform();
    const Placement now{toVec(t.getOrigin()), toQuat(t.getRotation())};
    const bool asleep = body.getActivationState() == ISLAND_SLEEPING || b.applied.kinematic;
    // The dot product is the cosine of half the angle between the rotations: 0.7071 gives 2 *
    // 0.7854, a quarter turn. The absolute value treats q and -q as the same rotation, and the
    // minimum keeps rounding above 1 from making acos return NaN.
    const float turned =
        2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(now.rotation, b.restAnchor.rotation))));
    if (asleep || glm::length(now.position - b.restAnchor.position) > kRestDistance ||
        turned > kRestAngle) {
        // Moving too far, sleeping or being kinematic restarts the window from here and restores
        // the usual thresholds, so a body woken later is judged normally.
        b.restAnchor = now;
        b.restQuiet = 0.0f;
        if (b.restCalm) body.setSleepingThresholds(kLinearSleep, kAngularSleep);
        b.restCalm = false;
        return;
    }
    b.restQuiet += dt;
    if (!b.restCalm && b.restQuiet >= kRestWindow) {
        // With thresholds this high, ordinary speeds count as slow, and the timer starts at
        // Bullet's limit, so the next step can take it past. The body then sleeps once the others
        // in its island are ready too.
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
        // Sleeping bodies and kinematic ones without a move are not written, which leaves their
        // objects untouched in the scene.
        if (b->applied.kinematic ? b->kinematicMoved : body.isActive()) {
            Object& o = rb->object();
            o.setPosition(toVec(t.getOrigin()));
            o.setRotation(toQuat(t.getRotation()));
            // Read back from the object instead of copied from Bullet, so that the next sync
            // compares it with a placement obtained in the same way.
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
        // Runs after the loop over bodies, when their objects have their final places for this
        // step. Triggers without a body are moved by sync.
        if (!e->owner) continue;
        if (Collider* c = e->collider.get()) {
            const Placement p = placementOf(c->object());
            if (!nearlyEqual(p, e->placed)) moveSolo(*e, p);
        }
    }
}
// ---- Physics ----

Physics::Physics(Scene& scene, Log& log) : impl_(std::make_unique<Impl>(*this, scene, log)) {}

Physics::~Physics() = default;

void Physics::reset() {
    Scene& scene = impl_->scene;
    Log& log = impl_->log;
    // Kept: the configuration, whose contact pools (megabytes, written through when made) are all
    // free again once the old simulation is gone, and the partitions, which depend on nothing but
    // the authored boxes.
    std::unique_ptr<btDefaultCollisionConfiguration> config = std::move(impl_->config);
    physics_detail::Partitions partitions = std::move(impl_->partitions);
    // The old simulation is destroyed while the local pointer keeps the configuration alive, since
    // its dispatcher still hands contact memory back to those pools.
    impl_.reset();
    impl_ = std::make_unique<Impl>(*this, scene, log, std::move(config));
    impl_->partitions = std::move(partitions);
}

void Physics::step(float dt) {
    // Zero, negative, infinite and NaN steps do nothing at all; even changes in the scene stay
    // unsynced.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    // Rays sync with this value, so they derive the same damping as the step and do not see the
    // parameters as changed.
    m.lastDt = dt;
    m.sync(dt);
    // With 0 substeps Bullet takes exactly one step of dt, without collecting leftover time or
    // interpolating.
    m.world->stepSimulation(dt, 0, dt);
    m.writeBack(dt);
    // What the step wrote to the scene is what the simulation holds.
    m.syncedAt = m.scene.changeCount();
    m.updateTriggers();
}

// Counts bodies as of the last sync, kinematic ones included; solo colliders are not among them.
size_t Physics::bodyCount() const {
    return impl_->inWorld;
}

namespace {

struct NearestHit : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    bool hitTriggers = true;
    const ColliderEntry* entry = nullptr;
    btVector3 normal{0, 0, 0};

    // Replaces Bullet's test of filter groups, which would hide triggers because they are added
    // with an empty mask.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return hitTriggers || o->getUserIndex() != kTriggerObject;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
        if (shape->isCompound() && r.m_localShapeInfo) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            // For a compound Bullet passes the child's index here. The leaf's tag then names the
            // collider, which the body alone could not tell when it has several.
            const int i = r.m_localShapeInfo->m_triangleIndex;
            if (i >= 0 && i < compound->getNumChildShapes()) shape = compound->getChildShape(i);
        }
        const auto* e = static_cast<const ColliderEntry*>(shape->getUserPointer());
        const Collider* c = e ? e->collider.get() : nullptr;
        // Returning the unchanged fraction rejects the hit without shortening the ray, so
        // colliders behind it can still be found. Checking inPlay() matters for peek(), where a
        // collider may have left play since the last sync.
        if (!c || !c->inPlay()) return m_closestHitFraction;
        const int layer = c->object().layer();
        // The range is checked before the shift, which is undefined for 32 and up. Layer 3 tests
        // bit value 8.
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

// Syncs first, so the ray finds objects where the scene has them now, not where the last step left
// them.
std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
    impl_->sync(impl_->lastDt, true);
    return impl_->cast(ray, maxDistance, layerMask);
}

std::vector<std::optional<RaycastHit>> Physics::raycasts(const std::vector<Ray>& rays,
                                                         float maxDistance, uint32_t layerMask) {
    impl_->sync(impl_->lastDt, true);
    return peek(rays, maxDistance, layerMask);
}

// Casts without syncing: objects moved since the last sync are hit at their old places. The
// results match the rays by index, with an empty one for a miss.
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
    // The direction may have any usable length, and an infinite maxDistance is allowed. The
    // negated comparisons also turn NaN away.
    if (!finite(ray.origin) || !finite(ray.direction) || !(len > 1e-12f) || !(maxDistance > 0.0f))
        return std::nullopt;
    const Vec3 dir = ray.direction / len;
    // No farther than the far corner of everything in the world, so that an endless ray keeps
    // the precision of its hit distance.
    btVector3 lo, hi;
    m.broadphase->getBroadphaseAabb(lo, hi);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the corner: 5, binary 101, takes hi x, lo y and hi z.
        const Vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(),
                          i & 4 ? hi.z() : lo.z());
        reach = std::max(reach, glm::length(corner - ray.origin));
    }
    // An endless ray in a world whose farthest corner is 40 away is cut to 41, and a hit at
    // fraction 0.5 then lies at 20.5.
    const float length = std::min(maxDistance, reach + 1.0f);
    NearestHit cb;
    cb.layerMask = layerMask;
    cb.hitTriggers = owner.queriesHitTriggers;
    m.world->rayTest(toBt(ray.origin), toBt(ray.origin + dir * length), cb);
    if (!cb.entry) return std::nullopt;
    RaycastHit hit;
    // Not null here: addSingleResult() sets the entry only after finding its collider alive.
    hit.collider = cb.entry->collider.get();
    hit.object = hit.collider->objectRef();
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = ray.origin + dir * hit.distance;
    // A normal of nearly zero length is returned as zero, since normalizing it could give NaN.
    hit.normal = cb.normal.fuzzyZero() ? Vec3(0.0f) : glm::normalize(toVec(cb.normal));
    return hit;
}

}  // namespace th

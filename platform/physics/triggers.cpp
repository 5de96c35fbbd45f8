// Trigger bookkeeping: which colliders overlap each trigger after a step, and the enter, stay
// and exit calls that the changes make.
#include <algorithm>
#include <iterator>

#include "platform/physics/physics_impl.h"

namespace th {

using namespace physics_detail;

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

}  // namespace th

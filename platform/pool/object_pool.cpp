/*
 * Hands out scene objects by pool name and takes them back for reuse. Both spawn overloads pick
 * the entry of one template and pass it to spawnFrom, which moves a handle from that entry's free
 * list to its live list, or adds a fresh copy to live when nothing is free. despawn makes the
 * opposite move. Handles can go empty while they sit in a list, so spawnFrom drops such ones first
 * and count leaves them out.
 */
#include "platform/pool/object_pool.h"

#include <algorithm>

#include "platform/core/log.h"

namespace th {

namespace {

// How a log line names a template: as a scene file references it.
std::string nameOf(ObjectRef original) {
    const Object* o = original.get();
    if (!o) return "none";
    return (o->isTemplate() ? "template:" : "") + o->path();
}

}  // namespace

void ObjectPool::log(std::string line) const {
    log_(std::move(line));
}

void ObjectPool::define(const std::string& pool, ObjectRef original) {
    Pool& p = pools_[pool];
    // A template destroyed since it was defined can serve no more.
    std::erase_if(p, [](const Served& s) { return !s.original; });
    // The lookup above has already created the pool, so has() answers true from here on even when
    // a null or repeated original adds no template.
    if (!original || serves(pool, original)) return;
    p.push_back({original, {}, {}});
}

bool ObjectPool::has(std::string_view pool) const {
    return pools_.find(pool) != pools_.end();
}

bool ObjectPool::serves(std::string_view pool, ObjectRef original) const {
    const auto it = pools_.find(pool);
    if (it == pools_.end() || !original) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Served& s) { return s.original == original; });
}

ObjectRef ObjectPool::spawn(std::string_view name, ObjectRef original, Vec3 position, Quat rotation,
                            ObjectRef parent) {
    const auto it = pools_.find(name);
    if (it == pools_.end()) {
        log("ObjectPool: no pool named \"" + std::string(name) + "\"; nothing spawned");
        return nullptr;
    }
    for (Served& s : it->second)
        if (original && s.original == original) return spawnFrom(s, position, rotation, parent);
    std::string served;
    for (const Served& s : it->second) served += (served.empty() ? "" : ", ") + nameOf(s.original);
    log("ObjectPool: pool \"" + std::string(name) + "\" does not serve " + nameOf(original) +
        " (it serves " + (served.empty() ? "nothing" : served) + "); nothing spawned");
    return nullptr;
}

ObjectRef ObjectPool::spawn(std::string_view name, Vec3 position, Quat rotation, ObjectRef parent) {
    const auto it = pools_.find(name);
    if (it != pools_.end() && it->second.size() == 1)
        return spawnFrom(it->second.front(), position, rotation, parent);
    if (it == pools_.end()) {
        log("ObjectPool: no pool named \"" + std::string(name) + "\"; nothing spawned");
        return nullptr;
    }
    log("ObjectPool: pool \"" + std::string(name) + "\" serves " +
        std::to_string(it->second.size()) + " templates; name the one to spawn");
    return nullptr;
}

ObjectRef ObjectPool::spawnFrom(Served& s, Vec3 position, Quat rotation, ObjectRef parent) {
    // Instances destroyed behind the pool's back are forgotten.
    std::erase_if(s.free, [](const ObjectRef& r) { return !r; });
    std::erase_if(s.live, [](const ObjectRef& r) { return !r; });
    ObjectRef instance;
    if (!s.free.empty()) {
        // despawn leaves the parent and the pose as they were, so a reused instance gets all three
        // anew, the same three that instantiate takes for a copy. The one despawned last goes out
        // first.
        instance = s.free.back();
        s.free.pop_back();
        instance->setParent(parent, false);
        instance->setPosition(position);
        instance->setRotation(rotation);
    } else {
        instance = scene_.instantiate(s.original, position, rotation, parent);
        if (!instance) return nullptr;
    }
    // Comes after the placing, so that a reused instance does not become active at the spot where
    // it was despawned.
    instance->setActive(true);
    s.live.push_back(instance);
    return instance;
}

void ObjectPool::despawn(ObjectRef instance) {
    if (!instance) return;
    for (auto& [name, pool] : pools_) {
        for (Served& s : pool) {
            // The free list is searched too: a second despawn of the same instance would otherwise
            // find no live entry, fall through to destroy at the end and leave a dead handle in
            // the pool.
            if (std::find(s.free.begin(), s.free.end(), instance) != s.free.end()) return;
            const auto it = std::find(s.live.begin(), s.live.end(), instance);
            if (it == s.live.end()) continue;
            s.live.erase(it);
            instance->setActive(false);
            s.free.push_back(instance);
            return;
        }
    }
    scene_.destroy(instance);
}

// The member pointer picks the list, so freeCount and liveCount share one loop. An unknown pool
// counts 0.
size_t ObjectPool::count(std::string_view name, std::vector<ObjectRef> Served::*which) const {
    const auto it = pools_.find(name);
    size_t n = 0;
    if (it != pools_.end())
        for (const Served& s : it->second)
            n += static_cast<size_t>(std::count_if((s.*which).begin(), (s.*which).end(),
                                                   [](const ObjectRef& r) { return bool(r); }));
    return n;
}

}  // namespace th

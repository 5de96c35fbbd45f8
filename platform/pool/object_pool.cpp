#include "platform/pool/object_pool.h"

#include <algorithm>

namespace th {

void ObjectPool::define(const std::string& pool, ObjectRef original) { pools_[pool].original = original; }

bool ObjectPool::has(std::string_view pool) const { return pools_.find(pool) != pools_.end(); }

ObjectRef ObjectPool::spawn(std::string_view name, Vec3 position, Quat rotation, ObjectRef parent) {
    auto it = pools_.find(name);
    if (it == pools_.end()) return nullptr;
    Pool& pool = it->second;
    std::erase_if(pool.free, [](const ObjectRef& r) { return !r; });
    std::erase_if(pool.live, [](const ObjectRef& r) { return !r; });
    ObjectRef instance;
    if (!pool.free.empty()) {
        instance = pool.free.back();
        pool.free.pop_back();
        instance->setParent(parent, false);
        instance->setPosition(position);
        instance->setRotation(rotation);
        instance->setActive(true);
    } else {
        instance = scene_.instantiate(pool.original, position, rotation, parent);
        if (!instance) return nullptr;
        instance->setActive(true);
    }
    pool.live.push_back(instance);
    return instance;
}

void ObjectPool::despawn(ObjectRef instance) {
    if (!instance) return;
    for (auto& [name, pool] : pools_) {
        auto it = std::find(pool.live.begin(), pool.live.end(), instance);
        if (it != pool.live.end()) {
            pool.live.erase(it);
            instance->setActive(false);
            pool.free.push_back(instance);
            return;
        }
    }
    scene_.destroy(instance);
}

size_t ObjectPool::freeCount(std::string_view name) const {
    auto it = pools_.find(name);
    return it == pools_.end() ? 0 : it->second.free.size();
}

size_t ObjectPool::liveCount(std::string_view name) const {
    auto it = pools_.find(name);
    return it == pools_.end() ? 0 : it->second.live.size();
}

}  // namespace th

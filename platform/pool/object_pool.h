// Named pools of template instances: spawn reuses a despawned instance when one is free.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace th {

class ObjectPool {
public:
    explicit ObjectPool(Scene& scene) : scene_(scene) {}

    void define(const std::string& pool, ObjectRef original);
    bool has(std::string_view pool) const;
    // An active instance at the given world position and rotation; none for an unknown pool.
    ObjectRef spawn(std::string_view pool, Vec3 position, Quat rotation, ObjectRef parent = nullptr);
    // Deactivates the instance and keeps it for reuse; an object not from a pool is destroyed.
    void despawn(ObjectRef instance);
    size_t freeCount(std::string_view pool) const;
    size_t liveCount(std::string_view pool) const;

private:
    struct Pool {
        ObjectRef original;
        std::vector<ObjectRef> free;
        std::vector<ObjectRef> live;
    };
    Scene& scene_;
    std::map<std::string, Pool, std::less<>> pools_;
};

}  // namespace th

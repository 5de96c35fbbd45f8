// Named pools of template instances. A pool serves one or more templates (scene files author them
// under "pools"); spawn reuses a despawned instance of the asked-for template when one is free,
// else copies the template. Faults of the caller (an unknown pool, a template the pool does not
// serve) are logged to the world's log, one line each, and give none.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene.h"

namespace th {

class Log;

class ObjectPool {
  public:
    ObjectPool(Scene& scene, Log& log) : scene_(scene), log_(log) {}

    // Adds `original` to the templates `pool` serves, creating the pool if need be.
    void define(const std::string& pool, ObjectRef original);
    bool has(std::string_view pool) const;
    bool serves(std::string_view pool, ObjectRef original) const;
    // An active instance of `original` at the given world position and rotation under `parent`.
    ObjectRef spawn(std::string_view pool, ObjectRef original, Vec3 position, Quat rotation,
                    ObjectRef parent = nullptr);
    // The same for a pool that serves a single template.
    ObjectRef spawn(std::string_view pool, Vec3 position, Quat rotation,
                    ObjectRef parent = nullptr);
    // Deactivates the instance and keeps it for reuse; an object not from a pool is destroyed, an
    // instance already back in its pool is left alone.
    void despawn(ObjectRef instance);
    // Takes the pools of `kept`, a copy of this one, back (the world's rewind, world_snapshot.h).
    void restore(const ObjectPool& kept) { pools_ = kept.pools_; }
    size_t freeCount(std::string_view pool) const { return count(pool, &Served::free); }
    size_t liveCount(std::string_view pool) const { return count(pool, &Served::live); }

  private:
    struct Served {
        ObjectRef original;
        std::vector<ObjectRef> free;
        std::vector<ObjectRef> live;
    };
    using Pool = std::vector<Served>;

    ObjectRef spawnFrom(Served& served, Vec3 position, Quat rotation, ObjectRef parent);
    void log(std::string line) const;
    size_t count(std::string_view pool, std::vector<ObjectRef> Served::*which) const;

    Scene& scene_;
    Log& log_;
    std::map<std::string, Pool, std::less<>> pools_;
};

}  // namespace th

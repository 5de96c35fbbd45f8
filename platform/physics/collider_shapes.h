// A collider's shapes as Bullet leaves: what they are built from, the authored values checked,
// and a compound's boxes recut so that no two overlap (detail of physics.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"

namespace th::physics_detail {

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

bool matches(const ShapeKey& k, const Collider& c, Vec3 scale, const Placement& offset);
ShapeKey keyOf(const Collider& c, Vec3 scale, const Placement& offset);

// repartition() results by the boxes as authored: the copies of a template share their boxes,
// and a piece whose scale a tween changes gets its shape rebuilt every step.
class Partitions {
  public:
    const std::vector<ColliderBox>& of(const std::vector<ColliderBox>& boxes);

  private:
    static constexpr size_t kMaxEntries = 256;
    std::map<std::vector<float>, std::vector<ColliderBox>> cache_;  // keys are finite
};

using Leaves = std::vector<std::unique_ptr<btCollisionShape>>;

// Adds the leaf shapes described by `k` to `into`, each tagged with `tag`. Returns what was wrong
// with the authored values ("" when nothing); a bad part is left out or corrected as it says.
std::string addLeaves(const ShapeKey& k, void* tag, btCompoundShape& into, Leaves& owned,
                      Partitions& partitions);

}  // namespace th::physics_detail

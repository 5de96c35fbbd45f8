// Compound shapes for every body and collider, and a faster contact test between two of them
// for the few-box compounds of pieces. Internal to the physics facility.
#pragma once

#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;
class btCompoundShape;
class btTransform;

namespace th {

// A compound whose bounding box is the union of its children's (tighter than Bullet's when it
// is turned), keeping the children's world boxes for the contact test below.
std::unique_ptr<btCompoundShape> makeCompound(int childCapacity = 0);

// Bit for bit the same transform.
bool sameTransform(const btTransform& a, const btTransform& b);

// Registers itself on the dispatcher for compound-compound contacts; outlives every collision
// algorithm the dispatcher makes with it (declare it after the dispatcher, before the world).
class CompoundPairs {
  public:
    CompoundPairs(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration);
    ~CompoundPairs();
    CompoundPairs(const CompoundPairs&) = delete;
    CompoundPairs& operator=(const CompoundPairs&) = delete;

    struct Create;

  private:
    std::unique_ptr<Create> create_;
};

}  // namespace th

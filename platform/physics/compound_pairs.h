// Contact between two compound shapes (every body here has one), faster than Bullet's general
// algorithm for the few-box compounds of pieces. Internal to the physics facility.
#pragma once

#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;

namespace th {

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

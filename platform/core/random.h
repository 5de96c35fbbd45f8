// Seeded random source. One per world, shared by every component, so that tests can count draws
// and a seed replays a run exactly on every machine.
#pragma once

#include <cstdint>

namespace th {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);

    // Uniform float in [min, max], both ends included.
    float range(float minInclusive, float maxInclusive);
    // Uniform integer in [min, max); returns min when max <= min.
    int range(int minInclusive, int maxExclusive);

    uint64_t draws() const { return draws_; }

private:
    uint64_t next();
    uint64_t state_[4]{};
    uint64_t draws_ = 0;
};

}  // namespace th

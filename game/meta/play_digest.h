// A digest of what one level's play consisted of, kept with the records it sets so that an
// online board could tie a record to a recording: the world's seed and the level, then every
// frame of the level (its length and the input events it applied, as a recording holds them)
// from the level's start to its clear. Replaying the recording plays the same frames and so
// reaches the same digest (docs/replay.md).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/input.h"

namespace th {

class PlayDigest {
  public:
    // Starts afresh for a level.
    void begin(uint64_t seed, int level);
    // One frame of the level; nothing before begin() or after end().
    void frame(float dt, const std::vector<InputEvent>& events);
    // The level is over: later frames no longer count.
    void end() { running_ = false; }

    // 32 bits, to fit the settings store's integers; 0 before any level began.
    int32_t value() const;

  private:
    void fold(const void* bytes, size_t size);
    template <typename T>
    void fold(const T& v) {
        fold(&v, sizeof v);
    }

    uint64_t hash_ = 0;
    bool begun_ = false, running_ = false;
};

}  // namespace th

// Debug line segments requested by game code, kept for a renderer to draw.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/math.h"

namespace th {

struct DebugLine {
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    Vec4 color{1.0f};
    float duration = 0.0f;  // seconds; 0 = one frame
};

// Keeps the most recent `capacity` lines so that a long run does not grow memory.
class DebugLines {
  public:
    static constexpr size_t kDefaultCapacity = 10000;

    explicit DebugLines(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    void draw(Vec3 from, Vec3 to, Vec4 color, float duration = 0.0f);
    // Oldest first.
    const std::vector<DebugLine>& lines() const;
    void clear();
    size_t capacity() const { return capacity_; }

  private:
    // A ring once full: oldest_ is where the next line overwrites. lines() rotates it back into
    // order, which costs only when the cap has been reached.
    mutable std::vector<DebugLine> lines_;
    mutable size_t oldest_ = 0;
    size_t capacity_;
};

}  // namespace th

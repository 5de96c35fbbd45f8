/*
 * Lines are appended until the capacity is reached, then overwritten in place; reading restores
 * age order first.
 */
#include "platform/sinks/debug_lines.h"

#include <algorithm>

namespace th {

void DebugLines::draw(Vec3 from, Vec3 to, Vec4 color, float duration) {
    if (capacity_ == 0) return;
    const DebugLine line{from, to, color, duration};
    if (lines_.size() < capacity_) {
        lines_.push_back(line);
        return;
    }
    lines_[oldest_] = line;
    oldest_ = (oldest_ + 1) % capacity_;
}

const std::vector<DebugLine>& DebugLines::lines() const {
    if (oldest_ != 0) {
        // With capacity 3, draws A to D leave D B C and oldest_ 1; this gives B C D.
        std::rotate(lines_.begin(), lines_.begin() + static_cast<ptrdiff_t>(oldest_), lines_.end());
        oldest_ = 0;
    }
    return lines_;
}

void DebugLines::clear() {
    lines_.clear();
    oldest_ = 0;
}

}  // namespace th

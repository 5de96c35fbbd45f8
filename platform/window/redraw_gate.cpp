/*
 * Keeps a copy of the last list passed for drawing, with its size and cover, and compares each new
 * frame against it.
 */
#include "platform/window/redraw_gate.h"

#include <algorithm>

#include "platform/render/renderer.h"

namespace th {

bool RedrawGate::showsTheSame(const gfx::RenderList& list, std::optional<size_t> cover) const {
    if (cover != shownCover_) return false;
    if (!cover) return list == shown_;
    const auto from = static_cast<std::ptrdiff_t>(*cover);
    // Equal covers let one offset serve both lists. Giving both ends compares lengths too, so an
    // added element counts as a change.
    return std::equal(list.ui.begin() + from, list.ui.end(), shown_.ui.begin() + from,
                      shown_.ui.end());
}

bool RedrawGate::needsDraw(const gfx::RenderList& list, glm::ivec2 size, bool contentsLost) {
    const std::optional<size_t> cover = gfx::opaqueUiCover(list, size.x, size.y);
    if (valid_ && !contentsLost && size == size_ && showsTheSame(list, cover)) return false;
    shown_ = list;
    shownCover_ = cover;
    size_ = size;
    valid_ = true;
    return true;
}

}  // namespace th

// Whether a frame has anything new to show. A frame whose render list shows the same as the one
// on screen, at the same size, with the window's contents intact, is neither drawn nor swapped:
// a still menu or a heap at rest then costs the software rasteriser nothing, and its animations
// still play as they change the list. Under an opaque full-screen panel only the panel and what
// lies over it count; a mesh that moved by less than a tenth of a pixel counts as unmoved.
#pragma once

#include <optional>

#include "platform/render/render_list.h"

namespace th {

class RedrawGate {
  public:
    // True when this frame must be drawn; it is then taken as the one on screen. `contentsLost`:
    // the window was exposed, shown or resized since the last frame.
    bool needsDraw(const gfx::RenderList& list, glm::ivec2 size, bool contentsLost);

  private:
    bool showsTheSame(const gfx::RenderList& list, std::optional<size_t> cover, int height);

    gfx::RenderList shown_;
    std::optional<size_t> shownCover_;
    glm::ivec2 size_{0};
    bool valid_ = false;
};

}  // namespace th

// The thin line along the top of the window that tells the player of a warning: while progress
// cannot be saved it stays, naming why; any other warning shows for a few seconds.
#pragma once

#include <cstddef>
#include <string>

#include "platform/render/render_list.h"
#include "platform/world/world.h"

namespace th {

class WarningBanner {
  public:
    static constexpr double kSeconds = 8.0;  // of game time, for a warning that is an event

    // The text to show now, empty for none; call once per frame.
    const std::string& update(World& world);
    // Appends the banner to the list's UI (drawn last, over the scene's own UI).
    void draw(gfx::RenderList& list, Vec2 screen) const;

  private:
    size_t seen_ = 0;
    double until_ = 0.0;
    std::string event_;
    std::string text_;
};

}  // namespace th

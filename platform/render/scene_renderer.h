// From the scene to the renderer: each frame, what the World shows becomes one gfx::RenderList.
//
// - 3D: the main camera (its background colour clears the frame), every active MeshRenderer and
//   WorldText at its object's world transform, each active ParticleEffect's live particles as
//   one batch, and the debug lines.
// - UI, in scene order: an Image is a quad (sprite, fill), a Slider a background and a fill quad
//   by its value between minValue and maxValue, a Text a label placed in its rect by alignment.
//   A Button draws nothing itself: its Image shows it, dimmed while it is not interactable.
// Objects inactive in the hierarchy and disabled components are not drawn. Authoring faults (a
// widget without a UiRect, an unknown sprite, a digit out of range, no camera) are logged once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/render/render_list.h"
#include "platform/world/world.h"

namespace th {

class SceneRenderer {
  public:
    // Clears `out` and fills it for the frame that just ran. The debug lines drawn since the last
    // call are taken out of world.debugLines() and kept here for their duration (0: one frame).
    void build(World& world, gfx::RenderList& out);

    // Debug lines are a developer's aid: when off they are still taken out of the sink (so that
    // it does not fill up) but not drawn.
    bool showDebugLines = true;

  private:
    struct KeptLine {
        gfx::DebugLine line;
        double until = 0.0;  // game time after which it is gone
    };

    void warnOnce(World& world, uint64_t key, const std::string& message);
    void add3D(World& world, gfx::RenderList& out);
    void addParticles(World& world, gfx::RenderList& out);
    void addUi(World& world, gfx::RenderList& out);
    void addDebugLines(World& world, gfx::RenderList& out);

    std::vector<KeptLine> lines_;
    std::unordered_set<uint64_t> warned_;
};

}  // namespace th

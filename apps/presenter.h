// What the player sees of a world, the same in the window, the driver's window, a replay's window
// and the page: the scene's render list with the warning banner over it, drawn by the renderer.
#pragma once

#include "apps/warning_banner.h"
#include "platform/render/render_list.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/world/world.h"

namespace th {

class Presenter {
  public:
    // The host starts it (its context current) and shuts it down before the context goes.
    gfx::Renderer& renderer() { return renderer_; }
    // The physics' and the game's debug lines over the scene (a developer's aid; on by default).
    void showDebugLines(bool show) { scene_.showDebugLines = show; }

    // The list of what `world` shows now on a screen of `size` pixels; once per frame shown.
    void build(World& world, glm::ivec2 size);
    // Draws the list last built into the bound framebuffer; `pixelScale` as for the renderer.
    void draw(glm::ivec2 size, float pixelScale = 1.0f);
    const gfx::RenderList& list() const { return list_; }

  private:
    gfx::Renderer renderer_;
    SceneRenderer scene_;
    gfx::RenderList list_;
    WarningBanner banner_;
};

}  // namespace th

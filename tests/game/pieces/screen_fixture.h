// The game scene drawn through its camera into an offscreen target of a hidden window, the 3D
// scene only (the main menu would cover it). Skips without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/offscreen.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/window/window.h"
#include "tests/game/pieces/reading.h"
#include "tests/platform/render/gl_driver.h"

namespace th::test {

class GameOnScreen : public ::testing::Test {
  protected:
    static constexpr int kWidth = 720, kHeight = 1280;

    void SetUp() override {
        gfx::testing::keepDriverLoaded();
        if (!window_.open("tenheap test", 64, 64, false, true))
            GTEST_SKIP() << "no display or OpenGL 3.3: " << window_.error();
        ASSERT_TRUE(renderer_.init(kWidth, kHeight)) << renderer_.error();
        ASSERT_TRUE(target_.create(kWidth, kHeight, 4));
        ASSERT_TRUE(scene_.loaded);
    }
    void TearDown() override {
        if (!window_.isOpen()) return;
        target_.destroy();
        renderer_.shutdown();
        window_.close();
    }

    // RGBA rows, bottom row first.
    std::vector<uint8_t> draw() {
        gfx::RenderList list;
        sceneRenderer_.build(scene_.w, list);
        list.ui.clear();
        target_.bind();
        renderer_.useMeshes(scene_.w.meshes());
        renderer_.draw(list, kWidth, kHeight);
        return target_.readPixels();
    }

    Window window_;
    gfx::Renderer renderer_;
    gfx::OffscreenTarget target_;
    SceneRenderer sceneRenderer_;
    SeenScene scene_{"game.json"};
};

}  // namespace th::test

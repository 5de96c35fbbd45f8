// Renders into an offscreen target through a hidden window's context. Skips without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/render/offscreen.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "tests/platform/render/sample_scene.h"

namespace th::gfx {
namespace {

constexpr int kWidth = 720, kHeight = 1280;

class RendererGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open("tenheap test", 64, 64, false, true)) {
            GTEST_SKIP() << "no display or OpenGL 3.3: " << window_.error();
        }
        ASSERT_TRUE(renderer_.init(kWidth, kHeight)) << renderer_.error();
        ASSERT_TRUE(target_.create(kWidth, kHeight, 4));
    }
    void TearDown() override {
        if (!window_.isOpen()) return;
        target_.destroy();
        renderer_.shutdown();
        window_.close();
    }

    std::vector<uint8_t> render(const RenderList& list) {
        target_.bind();
        renderer_.draw(list, kWidth, kHeight);
        return target_.readPixels();
    }

    Window window_;
    Renderer renderer_;
    OffscreenTarget target_;
};

TEST_F(RendererGl, SampleScene) {
    const RenderList list = testing::sampleScene(kWidth, kHeight);
    const std::vector<uint8_t> pixels = render(list);
    const std::string path = std::string(TENHEAP_BINARY_DIR) + "/render-sample.png";
    ASSERT_TRUE(writePng(path, kWidth, kHeight, pixels));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace th::gfx

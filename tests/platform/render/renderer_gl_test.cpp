// Renders into an offscreen target through a hidden window's context. Skips without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/render/gl.h"

#include "platform/core/cpu_time.h"
#include "platform/render/offscreen.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "tests/platform/render/gl_driver.h"
#include "tests/platform/render/sample_scene.h"

// Mesa's drivers, and the D-Bus client that SDL uses under X11, keep a few allocations to the
// end of the process. For LeakSanitizer to know
// them by library, the driver has to stay loaded until then (see keepDriverLoaded).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_"
           "mesa\nleak:libdbus\n";
}

namespace th::gfx {
namespace {

constexpr int kWidth = 720, kHeight = 1280;

using Rgb = glm::ivec3;

struct Image {
    std::vector<uint8_t> rgba;  // rows top to bottom

    // (x, y) in UI pixels: origin at the bottom-left.
    Rgb at(int x, int y) const {
        const size_t i =
            (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    Rgb at(Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

int distance(Rgb a, Rgb b) {
    const Rgb d = glm::abs(a - b);
    return std::max(d.x, std::max(d.y, d.z));
}

Rgb toRgb(Vec4 c) {
    return Rgb(glm::round(Vec3(c) * 255.0f));
}

std::string str(Rgb c) {
    return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
}

float luminance(Rgb c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// Looking down at the origin from above and in front (+z).
Camera3D overOrigin() {
    Camera3D c;
    c.position = {0.0f, 6.0f, 7.0f};
    c.view = glm::lookAt(c.position, Vec3(0.0f), Vec3(0, 1, 0));
    c.projection = glm::perspective(50.0f * kDegToRad, float(kWidth) / kHeight, 0.3f, 50.0f);
    return c;
}

class RendererGl : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::keepDriverLoaded();
        if (!window_.open("tenheap test", 64, 64, false, true)) {
            GTEST_SKIP() << "no display or OpenGL 3.3: " << window_.error();
        }
        ASSERT_TRUE(renderer_.init(kWidth, kHeight)) << renderer_.error();
        renderer_.useMeshes(testing::sampleMeshes());
        ASSERT_TRUE(target_.create(kWidth, kHeight, 4));
    }
    void TearDown() override {
        if (!window_.isOpen()) return;
        target_.destroy();
        renderer_.shutdown();
        window_.close();
    }

    Image render(const RenderList& list) {
        target_.bind();
        renderer_.draw(list, kWidth, kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return {target_.readPixels()};
    }

    Window window_;
    Renderer renderer_;
    OffscreenTarget target_;
};

TEST_F(RendererGl, SampleSceneShowsFloorPiecesAndLabels) {
    const RenderList list = testing::sampleScene(kWidth, kHeight);
    const Image image = render(list);

    // Open floor, away from the heap and the UI, keeps its colour under the light.
    const Vec2 open = testing::project(list.camera, {0.0f, 0.0f, -4.2f}, kWidth, kHeight);
    ASSERT_GT(open.y, 0.0f);
    ASSERT_LT(open.y, kHeight - 140.0f);
    EXPECT_LT(distance(image.at(open), toRgb(testing::floorColor())), 24) << str(image.at(open));

    // The heap covers its part of the screen with colours other than the floor's.
    const Vec2 heapLo = testing::project(list.camera, {-1.2f, 0.0f, 0.0f}, kWidth, kHeight);
    const Vec2 heapHi = testing::project(list.camera, {1.2f, 0.0f, -1.2f}, kWidth, kHeight);
    int pieces = 0, total = 0;
    for (int y = static_cast<int>(heapLo.y); y < static_cast<int>(heapHi.y); y += 2) {
        for (int x = static_cast<int>(heapLo.x); x < static_cast<int>(heapHi.x); x += 2) {
            ++total;
            pieces += distance(image.at(x, y), toRgb(testing::floorColor())) > 60 ? 1 : 0;
        }
    }
    ASSERT_GT(total, 1000);
    EXPECT_GT(pieces, total / 2);

    // The white level label on the dark top bar.
    int white = 0;
    for (int y = kHeight - 110; y < kHeight - 50; ++y) {
        for (int x = 230; x < 490; ++x) white += image.at(x, y).x > 235 ? 1 : 0;
    }
    EXPECT_GT(white, 1500);
    EXPECT_LT(luminance(image.at(30 + 200, kHeight - 40)), 100.0f);

    const std::string path = std::string(TENHEAP_BINARY_DIR) + "/render-sample.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(writePng(path, kWidth, kHeight, image.rgba));
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(path), 10000u);

    // A full disk is a failure, not a cut PNG reported as written.
    std::string error;
    EXPECT_FALSE(writePng("/dev/full", kWidth, kHeight, image.rgba, &error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

// Without multisampling a slanted edge is a staircase of the two colours; the edge filter puts
// shades between them there and leaves the flat inside as it was.
TEST_F(RendererGl, TheEdgeFilterShadesStairStepsAndLeavesFlatAreasAlone) {
    RenderList list;
    list.camera = overOrigin();
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MeshInstance tile;
    tile.mesh = kPlaneMesh;
    tile.model = glm::scale(glm::rotate(Mat4(1.0f), 0.5f, Vec3(0, 1, 0)), Vec3(2.0f));
    tile.color = {0.9f, 0.9f, 0.9f, 1.0f};
    list.meshes.push_back(tile);
    OffscreenTarget plain;
    ASSERT_TRUE(plain.create(kWidth, kHeight, 0));
    const auto draw = [&](bool smooth) {
        renderer_.setEdgeSmoothing(smooth);
        plain.bind();
        renderer_.draw(list, kWidth, kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Image{plain.readPixels()};
    };
    const Image hard = draw(false), smooth = draw(true);
    renderer_.setEdgeSmoothing(false);
    const Vec2 centre = testing::project(list.camera, Vec3(0.0f), kWidth, kHeight);
    const Rgb inside = hard.at(centre);
    ASSERT_GT(luminance(inside), 100.0f);
    EXPECT_EQ(smooth.at(centre), inside);
    // Pixels that are neither the background nor the tile's own shade.
    const auto between = [&](const Image& image) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = image.at(x, y);
                n += distance(c, Rgb(0)) > 24 && distance(c, inside) > 24;
            }
        return n;
    };
    EXPECT_LT(between(hard), 50);
    EXPECT_GT(between(smooth), 400);
}

TEST_F(RendererGl, LightsShadowsDepthAndBlending) {
    RenderList list;
    list.camera = overOrigin();
    list.lightDirection = {1.0f, -1.0f, 0.0f};
    MeshInstance floor;
    floor.mesh = kPlaneMesh;
    floor.model = glm::scale(Mat4(1.0f), Vec3(20.0f));
    floor.color = {0.7f, 0.7f, 0.7f, 1.0f};
    list.meshes.push_back(floor);
    MeshInstance tower;
    tower.mesh = kBoxMesh;
    tower.model = glm::scale(glm::translate(Mat4(1.0f), Vec3(0, 1, 0)), Vec3(1, 2, 1));
    tower.color = {0.9f, 0.2f, 0.2f, 1.0f};
    list.meshes.push_back(tower);
    MeshInstance glass;
    glass.mesh = kBoxMesh;
    glass.model = glm::translate(Mat4(1.0f), Vec3(-1.2f, 0.5f, 2.0f));
    glass.color = {0.0f, 0.0f, 1.0f, 0.5f};
    list.meshes.push_back(glass);
    WorldText behind, inFront;
    behind.text = inFront.text = "MM";
    behind.color = inFront.color = {0.0f, 1.0f, 0.0f, 1.0f};
    behind.height = inFront.height = 0.6f;
    behind.model = glm::translate(Mat4(1.0f), Vec3(0.0f, 1.0f, -1.5f));
    inFront.model = glm::translate(Mat4(1.0f), Vec3(1.0f, 1.0f, 2.5f));
    list.worldTexts = {behind, inFront};
    list.debugLines.push_back({{-3.0f, 0.0f, 3.5f}, {3.0f, 0.0f, 3.5f}, {1.0f, 1.0f, 0.0f, 1.0f}});

    const Image image = render(list);
    const auto at = [&](Vec3 p) {
        return image.at(testing::project(list.camera, p, kWidth, kHeight));
    };
    // The tower's shadow falls toward +x.
    const float shadowed = luminance(at({1.6f, 0.0f, 0.0f}));
    const float lit = luminance(at({-1.6f, 0.0f, 0.0f}));
    EXPECT_LT(shadowed, lit * 0.8f);
    // The face turned to the light is brighter than the one turned away.
    EXPECT_GT(at({0.0f, 2.0f, 0.0f}).x, at({0.0f, 1.0f, 0.5f}).x + 20);

    // Half-transparent blue over the floor shows both.
    const Rgb mixed = at({-1.2f, 1.0f, 2.5f});
    EXPECT_GT(mixed.z, mixed.x + 40);
    EXPECT_GT(mixed.x, 40);

    // World text hidden by the tower, visible in the open.
    auto green = [&](Vec3 center) {
        const Vec2 c = testing::project(list.camera, center, kWidth, kHeight);
        int n = 0;
        for (int y = -25; y <= 25; ++y) {
            for (int x = -40; x <= 40; ++x) {
                const Rgb p = image.at(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y);
                n += p.y > 200 && p.x < 80 && p.z < 80 ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(green(inFront.model[3]), 150);
    EXPECT_EQ(green(behind.model[3]), 0);

    // Debug lines are drawn over everything, one pixel wide.
    const Vec2 mid = testing::project(list.camera, {0.0f, 0.0f, 3.5f}, kWidth, kHeight);
    bool yellow = false;
    for (int dy = -2; dy <= 2; ++dy) {
        const Rgb p = image.at(static_cast<int>(mid.x), static_cast<int>(mid.y) + dy);
        yellow = yellow || (p.x > 200 && p.y > 200 && p.z < 60);
    }
    EXPECT_TRUE(yellow);

    // Without castsShadow the floor there is as bright as elsewhere.
    list.meshes[1].castsShadow = false;
    const Image unshadowed = render(list);
    const float after = luminance(
        unshadowed.at(testing::project(list.camera, {1.6f, 0.0f, 0.0f}, kWidth, kHeight)));
    EXPECT_NEAR(after, lit, lit * 0.06f);
}

TEST_F(RendererGl, UiItemsDrawInOrderWithFillsSpritesAndText) {
    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    auto quad = [&](Vec2 lo, Vec2 hi, Vec4 color) -> UiQuad& {
        UiQuad q;
        q.min = lo;
        q.max = hi;
        q.color = color;
        list.ui.push_back(q);
        return std::get<UiQuad>(list.ui.back());
    };
    const Vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    quad({100, 100}, {300, 300}, red);
    quad({200, 200}, {400, 400}, blue);
    quad({450, 100}, {650, 200}, white).fill = 0.5f;
    UiQuad& vertical = quad({450, 250}, {650, 450}, white);
    vertical.fill = 0.5f;
    vertical.fillDirection = Fill::Vertical;
    UiQuad& radial = quad({100, 500}, {300, 700}, white);
    radial.fill = 0.25f;
    radial.fillDirection = Fill::Radial;
    quad({400, 500}, {600, 700}, white).sprite = "circle";
    quad({100, 750}, {300, 950}, white).sprite = "star";
    quad({400, 750}, {600, 950}, white).cornerRadius = 50.0f;
    quad({100, 1000}, {300, 1200}, {1, 1, 1, 0.5f});
    quad({450, 1000}, {590, 1140}, white).rotation = 45.0f;
    quad({20, 20}, {60, 60}, white).sprite = "no such sprite";
    UiText label;
    label.text = "HH";
    label.position = {360, 470};
    label.size = 60.0f;
    label.align = TextAlign::Center;
    label.color = {0, 1, 0, 1};
    label.outline = 5.0f;
    label.outlineColor = {1, 0, 1, 1};
    list.ui.push_back(label);

    const Image image = render(list);
    struct Check {
        int x, y;
        Rgb expected;
        const char* what;
    };
    const Rgb black(0), r(255, 0, 0), b(0, 0, 255), w(255);
    const Check checks[] = {
        {150, 150, r, "first quad"},
        {250, 250, b, "second quad over the first"},
        {350, 350, b, "second quad"},
        {500, 150, w, "horizontal fill, left half"},
        {600, 150, black, "horizontal fill, right half"},
        {550, 300, w, "vertical fill, bottom half"},
        {550, 400, black, "vertical fill, top half"},
        {250, 650, w, "radial fill, first quarter"},
        {150, 650, black, "radial fill, last quarter"},
        {250, 550, black, "radial fill, second quarter"},
        {500, 600, w, "circle centre"},
        {405, 505, black, "circle corner"},
        {200, 840, w, "star centre"},
        {105, 755, black, "star corner"},
        {500, 850, w, "rounded rectangle centre"},
        {403, 753, black, "rounded rectangle corner"},
        {200, 1100, Rgb(128), "half-transparent quad"},
        {520, 1070, w, "rotated square centre"},
        {453, 1003, black, "rotated square corner"},
        {40, 40, w, "unknown sprite as a plain quad"},
    };
    for (const Check& c : checks) {
        EXPECT_LE(distance(image.at(c.x, c.y), c.expected), 3)
            << c.what << ": " << str(image.at(c.x, c.y));
    }
    int green = 0, magenta = 0;
    for (int y = 430; y < 510; ++y) {
        for (int x = 260; x < 460; ++x) {
            const Rgb p = image.at(x, y);
            green += p == Rgb(0, 255, 0) ? 1 : 0;
            magenta += p == Rgb(255, 0, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(green, 800);
    EXPECT_GT(magenta, 400);
}

// A panel's look: lighter at its top than at its bottom, an edge in its own colour, and a soft
// shadow that fades out over its width instead of stopping at one pixel.
TEST_F(RendererGl, RectanglesHaveAShadeABorderAndSoftEdges) {
    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    UiQuad panel;
    panel.min = {100, 100};
    panel.max = {400, 500};
    panel.color = {0.4f, 0.4f, 0.8f, 1.0f};
    panel.cornerRadius = 20.0f;
    panel.shade = 0.2f;
    panel.border = 6.0f;
    panel.borderColor = {1, 1, 0, 1};
    list.ui.push_back(panel);
    UiQuad soft;
    soft.min = {450, 100};
    soft.max = {650, 300};
    soft.softness = 40.0f;
    list.ui.push_back(soft);

    const Image image = render(list);
    const Rgb top = image.at(250, 480), bottom = image.at(250, 120);
    EXPECT_GT(top.b, bottom.b + 40) << str(top) << " over " << str(bottom);
    EXPECT_LE(distance(image.at(250, 497), Rgb(255, 255, 0)), 3) << "the border";
    EXPECT_LE(distance(image.at(103, 300), Rgb(255, 255, 0)), 3);
    EXPECT_GT(image.at(250, 490).b, image.at(250, 490).r + 40) << "no wider than its width";
    // The soft quad: full inside, fading in over 40 pixels from its edge.
    EXPECT_LE(distance(image.at(550, 200), Rgb(255)), 3);
    const int g1 = image.at(455, 200).r, g2 = image.at(465, 200).r, g3 = image.at(475, 200).r;
    EXPECT_GT(g1, 0);
    EXPECT_GT(g2, g1 + 30);
    EXPECT_GT(g3, g2 + 30);
    EXPECT_LT(g3, 220);
}

TEST_F(RendererGl, PatternsTellFamiliesApartWithoutColour) {
    RenderList list;
    list.camera.position = {0.0f, 12.0f, 0.0f};
    list.camera.view = glm::lookAt(list.camera.position, Vec3(0.0f), Vec3(0, 0, -1));
    list.camera.projection =
        glm::perspective(40.0f * kDegToRad, float(kWidth) / kHeight, 0.3f, 50.0f);
    list.lightDirection = {0.0f, -1.0f, 0.0f};
    constexpr int kPatterns = 6;
    std::vector<Vec2> centers;
    for (int i = 0; i < kPatterns; ++i) {
        MeshInstance m;
        m.mesh = kBoxMesh;
        const Vec3 p(i % 2 == 0 ? -1.1f : 1.1f, 0.0f, -2.4f + 2.4f * static_cast<float>(i / 2));
        m.model = glm::scale(glm::translate(Mat4(1.0f), p), Vec3(1.8f, 0.2f, 1.8f));
        m.color = {0.9f, 0.5f, 0.3f, 1.0f};
        m.pattern = static_cast<Pattern>(i);
        m.castsShadow = false;
        list.meshes.push_back(m);
        centers.push_back(testing::project(list.camera, p + Vec3(0, 0.1f, 0), kWidth, kHeight));
    }
    const Image image = render(list);
    // Grey levels of a patch in each top face, and how far they spread.
    std::vector<std::vector<float>> patches;
    for (const Vec2 c : centers) {
        std::vector<float> patch;
        for (int y = -60; y < 60; ++y) {
            for (int x = -60; x < 60; ++x) {
                patch.push_back(
                    luminance(image.at(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y)));
            }
        }
        patches.push_back(std::move(patch));
    }
    auto spread = [](const std::vector<float>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return *hi - *lo;
    };
    EXPECT_LT(spread(patches[0]), 8.0f) << "plain";
    for (int i = 1; i < kPatterns; ++i) EXPECT_GT(spread(patches[i]), 20.0f) << "pattern " << i;
    for (int a = 1; a < kPatterns; ++a) {
        for (int b = a + 1; b < kPatterns; ++b) {
            const float mid = (*std::max_element(patches[a].begin(), patches[a].end()) +
                               *std::min_element(patches[a].begin(), patches[a].end())) *
                              0.5f;
            int differ = 0;
            for (size_t i = 0; i < patches[a].size(); ++i) {
                differ += (patches[a][i] > mid) != (patches[b][i] > mid) ? 1 : 0;
            }
            EXPECT_GT(differ, static_cast<int>(patches[a].size()) / 8) << a << " vs " << b;
        }
    }
}

// About what a level shows: a heap of 70 pieces, slots and 30 UI items. Also checks that frames
// do not leak state into the next: the same list draws the same pixels every time.
TEST_F(RendererGl, BusyFramesRepeatExactlyAndReportTheirCost) {
    RenderList list = testing::sampleScene(kWidth, kHeight);
    list.meshes.erase(list.meshes.begin() + 4, list.meshes.begin() + 30);
    testing::addHeap(list, 70);
    while (list.ui.size() < 30) {
        UiText t;
        t.text = "x" + std::to_string(list.ui.size());
        t.position = {40.0f + 20.0f * static_cast<float>(list.ui.size()), 700.0f};
        t.size = 24.0f;
        list.ui.push_back(t);
    }
    const Image first = render(list);
    constexpr int kFrames = 20;
    double cpu = 0.0, wall = 0.0, frame = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        target_.bind();
        const double cpuStart = threadCpuSeconds();
        renderer_.draw(list, kWidth, kHeight);
        cpu += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        glFinish();
        frame += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const Image last = render(list);
    EXPECT_TRUE(first.rgba == last.rgba);
    EXPECT_GT(renderer_.stats().triangles, 70 * 500);  // every piece, at full detail
    std::printf(
        "draw(): %.2f ms CPU on the calling thread, %.2f ms wall; frame with GPU finish "
        "%.2f ms (%d draw calls, %d triangles)\n",
        cpu / kFrames * 1e3, wall / kFrames * 1e3, frame / kFrames * 1e3,
        renderer_.stats().drawCalls, renderer_.stats().triangles);
    RecordProperty("draw_cpu_ms", std::to_string(cpu / kFrames * 1e3));
    RecordProperty("frame_ms", std::to_string(frame / kFrames * 1e3));
}

// The shadow map is drawn again exactly when what it holds changes: a still frame keeps it and
// looks the same, and after any caster or the light moved the picture is that of a fresh map.
// A tremble far below a texel keeps it too.
TEST_F(RendererGl, TheShadowMapIsKeptWhileCastersAndLightStandStill) {
    const RenderList still = testing::sampleScene(kWidth, kHeight);
    const Image first = render(still);
    EXPECT_TRUE(renderer_.stats().shadowMapDrawn);
    const Image again = render(still);
    EXPECT_FALSE(renderer_.stats().shadowMapDrawn);
    EXPECT_TRUE(first.rgba == again.rgba);

    RenderList moved = still, trembled = still, lit = still, recoloured = still,
               floorRecoloured = still;
    moved.meshes[10].model = glm::translate(moved.meshes[10].model, Vec3(0.4f, 0.0f, 0.0f));
    // As a body at rest does between physics steps.
    trembled.meshes[10].model = glm::rotate(trembled.meshes[10].model, 2e-6f, Vec3(0, 1, 0));
    lit.lightDirection = glm::normalize(still.lightDirection + Vec3(0.3f, 0.0f, 0.0f));
    recoloured.meshes[10].color = {0.1f, 0.1f, 0.1f, 1.0f};
    floorRecoloured.meshes[0].color = {0.5f, 0.5f, 0.5f, 1.0f};
    struct Case {
        const char* what;
        const RenderList* list;
        bool redraws;
    };
    const Case cases[] = {
        {"a caster moved", &moved, true},
        {"a caster trembled", &trembled, false},
        {"the light turned", &lit, true},
        {"a caster's colour changed", &recoloured, false},
        {"the floor's colour changed", &floorRecoloured, false},
    };
    for (const Case& c : cases) {
        render(still);
        const Image changed = render(*c.list);
        EXPECT_EQ(renderer_.stats().shadowMapDrawn, c.redraws) << c.what;
        Renderer fresh;
        ASSERT_TRUE(fresh.init(kWidth, kHeight)) << fresh.error();
        fresh.useMeshes(testing::sampleMeshes());
        target_.bind();
        fresh.draw(*c.list, kWidth, kHeight);
        EXPECT_TRUE(target_.readPixels() == changed.rgba) << c.what;
    }
}

// While a piece is carried, the map of the casters standing still is kept: a frame draws the
// carried one over a copy of it, and looks as with a fresh map. Once it rests and another moves,
// the first joins the still ones.
TEST_F(RendererGl, ACarriedCasterIsDrawnOverTheMapOfTheStillOnes) {
    RenderList list = testing::sampleScene(kWidth, kHeight);
    render(list);
    const int everyCaster = renderer_.stats().shadowTriangles;
    const auto expectAsFresh = [&](const Image& drawn, const char* when) {
        Renderer fresh;
        ASSERT_TRUE(fresh.init(kWidth, kHeight)) << fresh.error();
        fresh.useMeshes(testing::sampleMeshes());
        target_.bind();
        fresh.draw(list, kWidth, kHeight);
        EXPECT_TRUE(target_.readPixels() == drawn.rgba) << when;
    };
    for (const size_t carried : {10, 12}) {
        ASSERT_EQ(list.meshes[carried].mesh, testing::kPieceMesh);
        for (int frame = 1; frame <= 3; ++frame) {
            list.meshes[carried].model =
                glm::translate(list.meshes[carried].model, Vec3(0.05f, 0.0f, 0.02f));
            const Image drawn = render(list);
            // The first frame of a move draws the still map again without the carried piece.
            if (frame > 1) {
                EXPECT_GT(renderer_.stats().shadowTriangles, 0);
                EXPECT_LT(renderer_.stats().shadowTriangles, everyCaster / 10);
            }
            if (frame == 3) expectAsFresh(drawn, "carried");
        }
        render(list);
        EXPECT_FALSE(renderer_.stats().shadowMapDrawn) << "at rest";
    }
}

// Particles: one draw per effect, additive ones brighten and alpha ones cover, and the meshes'
// depth hides them without their own depth hiding anything.
TEST_F(RendererGl, ParticlesBlendPerEffectAndKeepToTheDepthOfMeshes) {
    RenderList list;
    list.camera = overOrigin();
    MeshInstance floor;
    floor.mesh = kPlaneMesh;
    floor.model = glm::scale(Mat4(1.0f), Vec3(30.0f));
    floor.color = {0.5f, 0.5f, 0.5f, 1.0f};
    list.meshes.push_back(floor);
    // An opaque box halfway between the camera and a particle behind it.
    const Vec3 hidden(0.0f, 0.5f, -2.0f);
    MeshInstance box;
    box.mesh = kBoxMesh;
    box.model = glm::translate(Mat4(1.0f), glm::mix(list.camera.position, hidden, 0.6f));
    box.color = {0.2f, 0.3f, 0.9f, 1.0f};
    list.meshes.push_back(box);
    // Green text behind a faint cloud: the cloud writes no depth, so the text still shows.
    const Vec3 textAt(-1.5f, 0.8f, 2.0f);
    WorldText text;
    text.text = "MM";
    text.color = {0.0f, 1.0f, 0.0f, 1.0f};
    text.height = 0.6f;
    const Vec3 textBehind = glm::mix(list.camera.position, textAt, 1.1f);
    text.model = glm::translate(Mat4(1.0f), textBehind);
    list.worldTexts.push_back(text);
    const RenderList meshesOnly = list;
    render(meshesOnly);  // the shadow map of these casters, so that both frames below reuse it
    const Image before = render(meshesOnly);
    const int drawsBefore = renderer_.stats().drawCalls;

    struct Effect {
        ParticleBlend blend;
        Vec3 at;
        Vec4 color;
        float size;
        Vec3 axis;
    };
    const Vec3 gold(-1.5f, 0.5f, -0.5f), soot(1.5f, 0.5f, -0.5f), streak(0.0f, 2.0f, 1.0f);
    const Effect effects[] = {
        {ParticleBlend::Additive, gold, {0.15f, 0.1f, 0.0f, 1.0f}, 1.0f, {}},
        {ParticleBlend::Alpha, soot, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {}},
        {ParticleBlend::Additive, hidden, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {}},
        {ParticleBlend::Additive, streak, {1.0f, 1.0f, 1.0f, 1.0f}, 0.2f, {2.0f, 0.0f, 0.0f}},
        {ParticleBlend::Alpha, textAt, {1.0f, 1.0f, 1.0f, 0.25f}, 1.2f, {}},
    };
    for (const Effect& e : effects) {
        ParticleBatch b;
        b.blend = e.blend;
        b.first = static_cast<uint32_t>(list.particles.size());
        b.center = e.at;
        // A few quads on the same spot, as a burst looks in its first frame.
        for (int i = 0; i < 3; ++i) list.particles.push_back({e.at, e.size, e.color, e.axis, 0.0f});
        b.count = 3;
        list.particleBatches.push_back(b);
    }
    const Image image = render(list);
    EXPECT_EQ(renderer_.stats().drawCalls - drawsBefore, 5);

    const auto px = [&](const Image& i, Vec3 p) {
        return i.at(testing::project(list.camera, p, kWidth, kHeight));
    };
    const Rgb floorThere = px(before, gold);
    const Rgb goldThere = px(image, gold);
    // Three quads of (0.15, 0.1, 0) add up at the centre.
    EXPECT_GT(goldThere.x, floorThere.x + 90) << str(goldThere);
    EXPECT_GT(goldThere.y, floorThere.y + 50) << str(goldThere);
    EXPECT_LT(goldThere.y, goldThere.x - 20) << str(goldThere);
    EXPECT_LT(goldThere.z, floorThere.z + 5) << str(goldThere);
    EXPECT_LT(luminance(px(image, soot)), luminance(px(before, soot)) * 0.3f);
    EXPECT_LT(distance(px(image, hidden), px(before, hidden)), 3) << str(px(image, hidden));
    // The streak reaches along its axis, not across it.
    EXPECT_GT(luminance(px(image, streak + Vec3(0.7f, 0, 0))),
              luminance(px(before, streak + Vec3(0.7f, 0, 0))) + 60);
    EXPECT_LT(distance(px(image, streak + Vec3(0, 0.4f, 0)), px(before, streak + Vec3(0, 0.4f, 0))),
              3);
    const Vec2 textCenter = testing::project(list.camera, textBehind, kWidth, kHeight);
    int green = 0;
    for (int y = -20; y <= 20; ++y) {
        for (int x = -40; x <= 40; ++x) {
            const Rgb p =
                image.at(static_cast<int>(textCenter.x) + x, static_cast<int>(textCenter.y) + y);
            green += p.y > p.x + 60 ? 1 : 0;
        }
    }
    EXPECT_GT(green, 150);

    const std::string path = std::string(TENHEAP_BINARY_DIR) + "/render-particles.png";
    EXPECT_TRUE(writePng(path, kWidth, kHeight, image.rgba));
}

// An opaque full-screen panel hides the 3D scene: it is not drawn at all, and the UI over the
// panel still is. A panel that lets anything through (translucent, rounded, not covering) does
// not.
TEST_F(RendererGl, AnOpaqueFullScreenPanelSkipsTheSceneBehindIt) {
    const RenderList scene = testing::sampleScene(kWidth, kHeight);
    RenderList list = scene;
    list.ui.clear();
    render(list);
    render(list);  // the shadow map stands: frames below draw no more of it than this one
    const int sceneOnly = renderer_.stats().drawCalls;

    UiQuad panel;
    panel.min = {0.0f, 0.0f};
    panel.max = {float(kWidth), float(kHeight)};
    panel.color = {0.2f, 0.3f, 0.5f, 1.0f};
    UiQuad button;
    button.min = {300.0f, 600.0f};
    button.max = {420.0f, 700.0f};
    button.color = {1.0f, 1.0f, 1.0f, 1.0f};
    UiQuad below = button;
    below.min = {0.0f, 0.0f};
    below.max = {100.0f, 100.0f};
    list.ui = {below, panel, button};
    const Image image = render(list);
    EXPECT_LE(renderer_.stats().drawCalls, 1) << "only the UI";
    EXPECT_LT(distance(image.at(10, 10), toRgb(panel.color)), 2)
        << "the quad before the panel is hidden too";
    EXPECT_EQ(image.at(360, 650), Rgb(255, 255, 255));
    EXPECT_LT(distance(image.at(100, 900), toRgb(panel.color)), 2);

    struct Case {
        const char* what;
        float alpha;
        float corner;
        Vec2 max;
    };
    const Case letThrough[] = {
        {"translucent", 0.9f, 0.0f, {float(kWidth), float(kHeight)}},
        {"rounded", 1.0f, 20.0f, {float(kWidth), float(kHeight)}},
        {"a pixel short", 1.0f, 0.0f, {float(kWidth) - 1.0f, float(kHeight)}},
    };
    for (const Case& c : letThrough) {
        UiQuad p = panel;
        p.color.a = c.alpha;
        p.cornerRadius = c.corner;
        p.max = c.max;
        list.ui = {p};
        render(list);
        EXPECT_GT(renderer_.stats().drawCalls, sceneOnly) << c.what;
    }
}

// Set up UI first, the renderer draws a frame under an opaque panel with the UI pass alone and
// sets up the 3D passes in the first draw that shows the scene, or in finishSetup(), whole or a
// pass at a time: every frame comes out as a completely set-up renderer draws it, into the target
// bound at the draw.
TEST_F(RendererGl, SetUpUiFirstItDrawsEveryFrameAsWhenSetUpCompletely) {
    const RenderList scene = testing::sampleScene(kWidth, kHeight);
    RenderList menu = scene;
    UiQuad panel;
    panel.max = {float(kWidth), float(kHeight)};
    panel.color = {0.2f, 0.3f, 0.5f, 1.0f};
    menu.ui.insert(menu.ui.begin(), panel);
    const Image menuImage = render(menu);
    const Image sceneImage = render(scene);

    // Before the scene's first draw: nothing more set up, everything, one pass (the draw sets up
    // the rest), every pass one at a time.
    enum class Before { Nothing, Everything, OnePass, PassByPass };
    for (const Before before :
         {Before::Nothing, Before::Everything, Before::OnePass, Before::PassByPass}) {
        const int c = static_cast<int>(before);
        Renderer r;
        ASSERT_TRUE(r.init(kWidth, kHeight, bakeRendererAssets(), Renderer::Setup::UiFirst))
            << r.error();
        EXPECT_FALSE(r.fullySetUp());
        r.useMeshes(testing::sampleMeshes());
        target_.bind();
        r.draw(menu, kWidth, kHeight);
        EXPECT_TRUE(target_.readPixels() == menuImage.rgba) << "the menu, case " << c;
        if (before == Before::Everything) {
            EXPECT_TRUE(r.finishSetup()) << r.error();
        }
        if (before == Before::OnePass) {
            EXPECT_TRUE(r.finishSetup(1)) << r.error();
            EXPECT_FALSE(r.fullySetUp()) << "one pass is not all of them";
        }
        for (int i = 0; before == Before::PassByPass && !r.fullySetUp() && i < 20; ++i)
            EXPECT_TRUE(r.finishSetup(1)) << r.error();
        EXPECT_EQ(r.fullySetUp(), before == Before::Everything || before == Before::PassByPass)
            << "case " << c;
        r.draw(scene, kWidth, kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(target_.readPixels() == sceneImage.rgba) << "the scene, case " << c;
        EXPECT_TRUE(r.fullySetUp()) << "the draw that shows the scene sets up the rest";
        EXPECT_TRUE(r.finishSetup()) << r.error();
        EXPECT_TRUE(r.ready());
    }
}

}  // namespace
}  // namespace th::gfx

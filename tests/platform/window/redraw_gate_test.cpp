/*
 * Checks when a RedrawGate asks for a new frame, by passing needsDraw hand-built render lists with
 * a window size and a flag for lost window contents. One test runs a table of single changes, each
 * against a fresh gate that has already been shown the unchanged list. The other keeps one gate
 * through many tiny steps, because there the answer depends on which frame was last drawn.
 */
#include "platform/window/redraw_gate.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace th {
namespace {

using gfx::RenderList;
using gfx::UiQuad;

constexpr glm::ivec2 kSize{720, 1280};

RenderList heapWithHud() {
    RenderList list;
    gfx::MeshInstance piece;
    piece.mesh = kPlaneMesh + 1;
    piece.variant = 7;
    list.meshes.push_back(piece);
    UiQuad button;
    button.min = {300, 600};
    button.max = {420, 700};
    list.ui.push_back(button);
    return list;
}

// The menu: an opaque panel over the whole window hides the heap and a hint drawn before it.
RenderList menu() {
    // The table of cases relies on the order in this list: ui[0] is the button that ends up under
    // the panel, ui[1] the panel, ui[2] the play button on top of it.
    RenderList list = heapWithHud();
    UiQuad panel;
    panel.max = Vec2(kSize);
    panel.color = {0.15f, 0.17f, 0.3f, 1.0f};
    list.ui.push_back(panel);
    UiQuad play;
    play.min = {170, 416};
    play.max = {550, 556};
    play.sprite = "rounded";
    list.ui.push_back(play);
    return list;
}

TEST(RedrawGate, DrawsAFrameOnlyWhenWhatItShowsChanged) {
    struct Case {
        const char* what;
        RenderList (*base)();
        void (*change)(RenderList&, glm::ivec2& size, bool& lost);
        bool draws;
    };
    const Case cases[] = {
        {"nothing", heapWithHud, [](RenderList&, glm::ivec2&, bool&) {}, false},
        {"a piece moved", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.meshes[0].model[3].x += 0.01f; }, true},
        {"a piece crept by a hundredth of a pixel", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.meshes[0].model[3].x += 2e-5f; }, false},
        {"a piece turned by a hundredth of a pixel", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.meshes[0].model[0].y += 2e-5f; }, false},
        {"a piece turned by a pixel", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.meshes[0].model[0].y += 2e-3f; }, true},
        {"a resting piece changed colour", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) {
             // The creep alone is the undrawn case above, so a draw here can only come from the
             // colour.
             l.meshes[0].model[3].x += 2e-5f;
             l.meshes[0].color.g = 0.5f;
         },
         true},
        {"the camera moved", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.camera.position.y += 0.01f; }, true},
        {"a widget moved", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { std::get<UiQuad>(l.ui[0]).min.x += 1.0f; }, true},
        {"a label's text changed", heapWithHud,
         [](RenderList& l, glm::ivec2&, bool&) { l.ui.push_back(gfx::UiText{"12"}); }, true},
        {"the window was resized", heapWithHud,
         [](RenderList&, glm::ivec2& s, bool&) { s.y -= 10; }, true},
        {"the window was exposed", heapWithHud,
         [](RenderList&, glm::ivec2&, bool& lost) { lost = true; }, true},
        {"the heap behind the menu moved", menu,
         [](RenderList& l, glm::ivec2&, bool&) { l.meshes[0].model[3].x += 0.5f; }, false},
        {"a widget behind the menu pulsed", menu,
         [](RenderList& l, glm::ivec2&, bool&) { std::get<UiQuad>(l.ui[0]).max.x += 3.0f; }, false},
        {"the menu's button pulsed", menu,
         [](RenderList& l, glm::ivec2&, bool&) { std::get<UiQuad>(l.ui[2]).max.x += 3.0f; }, true},
        {"the menu's colour changed", menu,
         [](RenderList& l, glm::ivec2&, bool&) { std::get<UiQuad>(l.ui[1]).color.r = 0.2f; }, true},
        {"the menu closed", menu, [](RenderList& l, glm::ivec2&, bool&) { l.ui.resize(1); }, true},
    };
    for (const Case& c : cases) {
        // A gate remembers a frame between calls, so a shared one would judge a case against the
        // list of the case before it.
        RedrawGate gate;
        RenderList list = c.base();
        EXPECT_TRUE(gate.needsDraw(list, kSize, false)) << "the first frame";
        EXPECT_FALSE(gate.needsDraw(list, kSize, false)) << "the same frame again";
        glm::ivec2 size = kSize;
        bool lost = false;
        c.change(list, size, lost);
        EXPECT_EQ(gate.needsDraw(list, size, lost), c.draws) << c.what;
        // The flag is false here even after the exposed case, so one draw must settle it. For the
        // undrawn cases, asking again must not turn a skipped change into a draw.
        EXPECT_FALSE(gate.needsDraw(list, size, false)) << c.what << ", then still";
    }
}

// A heap at rest creeps in the physics by far less than a pixel a frame: not drawn, until what it
// adds up to since the frame on screen shows. Seen through a perspective camera, a pixel spans
// more the farther away the piece lies.
TEST(RedrawGate, CreepIsDrawnOnceItAddsUpToAPartOfAPixel) {
    RenderList list = heapWithHud();
    list.camera.projection = glm::perspective(glm::radians(42.0f), 720.0f / 1280.0f, 0.1f, 100.0f);
    list.camera.view = glm::lookAt(Vec3(0, 0, 20), Vec3(0), Vec3(0, 1, 0));
    // 20 units away a pixel spans 2 * 20 * tan(21 degrees) / 1280, about 0.012 units.
    RedrawGate gate;
    ASSERT_TRUE(gate.needsDraw(list, kSize, false));
    int drawn = 0;
    for (int frame = 0; frame < 100; ++frame) {
        list.meshes[0].model[3].x += 1e-4f;  // a hundredth of a pixel
        // Each yes adds one. A gate that compared with the previous call instead of the last drawn
        // frame would see only 1e-4 units each time and never say yes.
        drawn += gate.needsDraw(list, kSize, false);
    }
    // A tenth of 0.012 units is 0.0012, or about 12 steps of 1e-4, so 100 steps give about 8
    // draws.
    EXPECT_GE(drawn, 7) << "a pixel's creep is drawn every tenth of it";
    EXPECT_LE(drawn, 12);

    list.meshes[0].model[3].z -= 20.0f;  // twice as far: a pixel spans twice as much
    // The jump itself has to be drawn, so that the second count starts from the new distance.
    ASSERT_TRUE(gate.needsDraw(list, kSize, false));
    drawn = 0;
    for (int frame = 0; frame < 100; ++frame) {
        list.meshes[0].model[3].x += 1e-4f;
        drawn += gate.needsDraw(list, kSize, false);
    }
    // At 40 units a pixel spans about 0.024 units; a tenth of that takes about 24 steps, so 100
    // steps give about 4 draws.
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 6);
}

}  // namespace
}  // namespace th

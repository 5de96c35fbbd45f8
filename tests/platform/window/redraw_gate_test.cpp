#include "platform/window/redraw_gate.h"

#include <gtest/gtest.h>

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
        RedrawGate gate;
        RenderList list = c.base();
        EXPECT_TRUE(gate.needsDraw(list, kSize, false)) << "the first frame";
        EXPECT_FALSE(gate.needsDraw(list, kSize, false)) << "the same frame again";
        glm::ivec2 size = kSize;
        bool lost = false;
        c.change(list, size, lost);
        EXPECT_EQ(gate.needsDraw(list, size, lost), c.draws) << c.what;
        EXPECT_FALSE(gate.needsDraw(list, size, false)) << c.what << ", then still";
    }
}

}  // namespace
}  // namespace th

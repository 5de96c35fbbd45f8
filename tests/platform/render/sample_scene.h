// Scenes shared by the renderer's display tests: a heap of numbered pieces on a floor with slots
// and UI, drawn with sampleMeshes().
#pragma once

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/render/render_list.h"
#include "tests/platform/render/sample_meshes.h"

namespace th::gfx::testing {

// Builds a repeatable 3D and UI scene for a given screen size, with no random numbers or clock, so
// equal sizes give equal lists. sampleScene sets the camera, then appends the floor and slots, the
// heap, the single meshes, the world label and last the UI, each to its own vector of one
// RenderList. The mesh ids are those of sampleMeshes(), so the list has to be drawn with that
// catalogue. The project helper maps a world point to the pixel where this camera shows it.
inline Camera3D sampleCamera(int width, int height) {
    Camera3D c;
    c.position = {0.0f, 9.6f, 6.4f};
    c.view = glm::lookAt(c.position, Vec3(0.0f, 0.0f, 0.55f), Vec3(0, 1, 0));
    c.projection = glm::perspective(
        44.0f * kDegToRad, static_cast<float>(width) / static_cast<float>(height), 0.3f, 100.0f);
    return c;
}

// Screen pixel (origin bottom-left) of a world point.
inline Vec2 project(const Camera3D& c, Vec3 p, int width, int height) {
    const Vec4 clip = c.projection * c.view * Vec4(p, 1.0f);
    // The divide needs a point in front of the camera, where w is positive. The point the camera
    // looks at gives (0, 0) here and so the middle of the screen.
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(height)};
}

// A piece lying face up (local +z to world up), turned by `yaw` and tipped by `tilt` degrees.
inline Mat4 lyingPiece(Vec3 position, float yaw, float tilt = 0.0f, float scale = 0.9f) {
    // Each call multiplies on the right, so a vertex meets these steps from last to first: scale,
    // lay flat, tilt, yaw, move. Laying flat also sends local +y to world -z, away from the sample
    // camera.
    Mat4 m = glm::translate(Mat4(1.0f), position);
    m = glm::rotate(m, yaw * kDegToRad, Vec3(0, 1, 0));
    m = glm::rotate(m, tilt * kDegToRad, Vec3(0, 0, 1));
    m = glm::rotate(m, -90.0f * kDegToRad, Vec3(1, 0, 0));
    return glm::scale(m, Vec3(scale));
}

struct Family {
    Vec4 color;
    Pattern pattern;
};

inline const Family kFamilies[] = {
    {{0.95f, 0.36f, 0.33f, 1.0f}, Pattern::Plain}, {{0.27f, 0.56f, 0.96f, 1.0f}, Pattern::Stripes},
    {{0.99f, 0.78f, 0.22f, 1.0f}, Pattern::Dots},  {{0.36f, 0.80f, 0.45f, 1.0f}, Pattern::Checker},
    {{0.70f, 0.45f, 0.92f, 1.0f}, Pattern::Rings},
};

inline Vec4 floorColor() {
    return {0.86f, 0.82f, 0.94f, 1.0f};
}

// A deterministic heap: `count` digits on a spiral, the first ones lying on top of the others.
inline void addHeap(RenderList& list, int count) {
    // Up to 30 pieces the spacing stays 0.38; beyond that it shrinks so that the heap keeps its
    // size. With 120 pieces it is 0.19 and the outermost radius about 2.08, against 2.07 with 30.
    // The lower bound of 30 also keeps a count of 0 from dividing by zero.
    const float spread = 0.38f * std::sqrt(30.0f / static_cast<float>(std::max(count, 30)));
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i);
        // The square root spreads the pieces evenly over the area, and the 0.7 keeps the first one
        // off the exact centre.
        const float radius = spread * std::sqrt(t + 0.7f);
        const float angle = t * 137.5f * kDegToRad;
        // With 30 pieces, 0 to 5 lie on layer 2 at height 0.62, 6 to 14 on layer 1 at 0.38 and the
        // rest at 0.14. Low indices also have the smallest radii, so the heap is highest in the
        // middle.
        const int layer = i < count / 5 ? 2 : (i < count / 2 ? 1 : 0);
        const Vec3 p(radius * std::cos(angle) * 1.15f, 0.14f + 0.24f * static_cast<float>(layer),
                     radius * std::sin(angle) * 0.9f - 0.9f);
        MeshInstance m;
        m.mesh = kPieceMesh;
        // 7 and 9 share no factor, so any nine pieces in a row show all nine variants: 1, 8, 6, 4,
        // 2, 9, 7, 5, 3, and again.
        m.variant = 1 + (i * 7) % 9;
        // Five in a row take all five families, and i / 5 shifts the order each time: 0, 3, 1, 4,
        // 2, then 1, 4, 2, 0, 3.
        const Family& f = kFamilies[(i * 3 + i / 5) % 5];
        m.color = f.color;
        m.pattern = f.pattern;
        const float tilt = layer > 0 ? (i % 3 == 0 ? 9.0f : -7.0f) : 0.0f;
        // The yaw stays from -50 up to just under 50 degrees; piece 2 gets 106, which wraps to 6
        // and ends as -44.
        m.model = lyingPiece(p, std::fmod(t * 53.0f, 100.0f) - 50.0f, tilt);
        list.meshes.push_back(m);
    }
}

inline void addFloorAndSlots(RenderList& list) {
    MeshInstance floor;
    floor.mesh = kPlaneMesh;
    floor.model = glm::scale(glm::translate(Mat4(1.0f), Vec3(0, 0, 1)), Vec3(16.0f, 1.0f, 22.0f));
    floor.color = floorColor();
    floor.castsShadow = false;
    list.meshes.push_back(floor);
    for (int s = 0; s < 3; ++s) {
        MeshInstance slot;
        slot.mesh = kRoundedBoxMesh;
        // The centre height of 0.06 is half the thickness of 0.12, so a box of unit height rests
        // on y = 0. The centres are at x = -1.5, 0 and 1.5.
        slot.model = glm::scale(
            glm::translate(Mat4(1.0f), Vec3(-1.5f + 1.5f * static_cast<float>(s), 0.06f, 3.2f)),
            Vec3(1.3f, 0.12f, 1.3f));
        slot.color = {0.98f, 0.97f, 1.0f, 1.0f};
        list.meshes.push_back(slot);
    }
}

inline RenderList sampleScene(int width, int height) {
    RenderList list;
    list.camera = sampleCamera(width, height);
    list.clearColor = {0.42f, 0.36f, 0.62f, 1.0f};
    addFloorAndSlots(list);
    addHeap(list, 30);

    // A piece in the first slot, and a "10" just merged in the middle one, doors swinging open.
    MeshInstance inSlot;
    inSlot.mesh = kPieceMesh;
    inSlot.variant = 7;
    inSlot.color = kFamilies[1].color;
    inSlot.pattern = kFamilies[1].pattern;
    inSlot.model = lyingPiece({-1.5f, 0.3f, 3.2f}, 0.0f, 0.0f, 0.95f);
    list.meshes.push_back(inSlot);
    // Kept without scale because the doors are placed in this frame too and must not take on the
    // glyph's 0.85. The tilt of -40 degrees turns the front up towards the camera.
    const Mat4 tenAt = glm::rotate(glm::translate(Mat4(1.0f), Vec3(0.0f, 0.75f, 3.1f)),
                                   -40.0f * kDegToRad, Vec3(1, 0, 0));
    MeshInstance ten;
    ten.mesh = kWideGlyphMesh;
    ten.color = {1.0f, 0.84f, 0.3f, 1.0f};
    ten.emissive = 0.15f;
    ten.model = glm::scale(tenAt, Vec3(0.85f));
    list.meshes.push_back(ten);
    for (int side = 0; side < 2; ++side) {
        MeshInstance door;
        door.mesh = kDoorMesh;
        door.color = {0.62f, 0.4f, 0.25f, 1.0f};
        const float x = side == 0 ? -0.55f : 0.55f;
        Mat4 m = glm::translate(tenAt, Vec3(x, 0.0f, 0.25f));
        m = glm::rotate(m, (side == 0 ? -1.0f : 1.0f) * 115.0f * kDegToRad, Vec3(0, 1, 0));
        // The right door is the left one mirrored, so that its hinge is on its outer edge.
        if (side == 1) m = glm::scale(m, Vec3(-1, 1, 1));
        // The door mesh is half a unit wide for a unit box, so 1.1 makes it 0.55: closed, each
        // door would reach from its hinge at x = -0.55 or 0.55 to the middle.
        door.model = glm::scale(m, Vec3(1.1f, 1.0f, 1.0f));
        list.meshes.push_back(door);
    }
    MeshInstance gem;
    gem.mesh = kGemMesh;
    gem.color = {0.45f, 0.9f, 1.0f, 1.0f};
    gem.model =
        glm::rotate(glm::scale(glm::translate(Mat4(1.0f), Vec3(-1.3f, 2.9f, 1.0f)), Vec3(0.5f)),
                    20.0f * kDegToRad, Vec3(0, 0, 1));
    list.meshes.push_back(gem);

    WorldText label;
    label.text = "+10";
    label.height = 0.55f;
    label.color = {1.0f, 1.0f, 1.0f, 1.0f};
    label.outline = 0.1f;
    label.outlineColor = {0.3f, 0.15f, 0.45f, 1.0f};
    label.model = glm::translate(Mat4(1.0f), Vec3(0.0f, 1.75f, 2.8f));
    // The camera looks down at about 59 degrees, so a tilt of 52 makes the text nearly face it.
    label.model = glm::rotate(label.model, -52.0f * kDegToRad, Vec3(1, 0, 0));
    list.worldTexts.push_back(label);

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Vec4 ink{0.18f, 0.13f, 0.32f, 1.0f};
    UiQuad bar;
    // UI positions count up from the bottom, so h minus a number measures down from the top. The
    // bar's middle is at h - 77, and the diamond, the clock and the texts on the bar share that
    // height.
    bar.min = {24.0f, h - 124.0f};
    bar.max = {w - 24.0f, h - 30.0f};
    bar.color = {ink.x, ink.y, ink.z, 0.88f};
    bar.sprite = "rounded";
    bar.cornerRadius = 30.0f;
    list.ui.push_back(bar);
    UiQuad diamond;
    diamond.sprite = "diamond";
    diamond.min = {48.0f, h - 104.0f};
    diamond.max = {102.0f, h - 50.0f};
    diamond.color = {0.45f, 0.9f, 1.0f, 1.0f};
    list.ui.push_back(diamond);
    UiText count;
    count.text = "120";
    count.position = {112.0f, h - 77.0f};
    count.size = 36.0f;
    list.ui.push_back(count);
    UiText level;
    level.text = "Seviye 12";
    level.position = {w * 0.5f + 20.0f, h - 77.0f};
    level.size = 42.0f;
    level.align = TextAlign::Center;
    list.ui.push_back(level);
    UiQuad clock;
    clock.sprite = "clock";
    clock.min = {w - 185.0f, h - 99.0f};
    clock.max = {w - 141.0f, h - 55.0f};
    list.ui.push_back(clock);
    UiText time;
    time.text = "1:24";
    time.position = {w - 48.0f, h - 77.0f};
    time.size = 32.0f;
    time.align = TextAlign::Right;
    list.ui.push_back(time);
    UiQuad timerBack;
    timerBack.min = {60.0f, h - 160.0f};
    timerBack.max = {w - 60.0f, h - 138.0f};
    timerBack.color = ink;
    timerBack.cornerRadius = 11.0f;
    list.ui.push_back(timerBack);
    UiQuad timer = timerBack;
    // An inset of 4 on each side leaves a height of 14, and the radius drops from 11 to 7 to
    // match, so both bars keep fully round ends.
    timer.min += Vec2(4.0f);
    timer.max -= Vec2(4.0f);
    timer.color = {0.45f, 0.9f, 0.4f, 1.0f};
    timer.fill = 0.62f;
    timer.cornerRadius = 7.0f;
    list.ui.push_back(timer);
    UiText hint;
    hint.text = "Toplamı 10 olan parçaları seç!";
    hint.position = {w * 0.5f, h - 205.0f};
    hint.size = 34.0f;
    hint.align = TextAlign::Center;
    hint.outline = 3.5f;
    hint.outlineColor = ink;
    list.ui.push_back(hint);
    const char* icons[] = {"magnet", "snowflake", "arrow", "pause"};
    for (int i = 0; i < 4; ++i) {
        UiQuad button;
        button.sprite = "circle";
        // The pixel sizes are fixed: the buttons start at 60, 225, 390 and 555, so the last ends
        // at 655 and a narrower screen cuts it off. Each icon is inset by 22, which centres it.
        const float x = 60.0f + 165.0f * static_cast<float>(i);
        button.min = {x, 30.0f};
        button.max = {x + 100.0f, 130.0f};
        button.color = {0.98f, 0.97f, 1.0f, 1.0f};
        list.ui.push_back(button);
        UiQuad icon;
        icon.sprite = icons[i];
        icon.min = {x + 22.0f, 52.0f};
        icon.max = {x + 78.0f, 108.0f};
        icon.color = ink;
        list.ui.push_back(icon);
    }
    return list;
}

}  // namespace th::gfx::testing

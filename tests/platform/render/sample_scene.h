// Scenes shared by the renderer's display tests: a heap of digits on a floor with slots and UI.
#pragma once

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/render/render_list.h"

namespace th::gfx::testing {

inline Camera3D sampleCamera(int width, int height) {
    Camera3D c;
    c.position = {0.0f, 10.5f, 6.8f};
    c.view = glm::lookAt(c.position, Vec3(0.0f, 0.0f, 0.9f), Vec3(0, 1, 0));
    c.projection = glm::perspective(48.0f * kDegToRad,
                                    static_cast<float>(width) / static_cast<float>(height), 0.3f,
                                    100.0f);
    return c;
}

// Screen pixel (origin bottom-left) of a world point.
inline Vec2 project(const Camera3D& c, Vec3 p, int width, int height) {
    const Vec4 clip = c.projection * c.view * Vec4(p, 1.0f);
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(height)};
}

// A piece lying face up (local +z to world up), turned by `yaw` and tipped by `tilt` degrees.
inline Mat4 lyingPiece(Vec3 position, float yaw, float tilt = 0.0f, float scale = 0.9f) {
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
    {{0.95f, 0.36f, 0.33f, 1.0f}, Pattern::Plain},
    {{0.27f, 0.56f, 0.96f, 1.0f}, Pattern::Stripes},
    {{0.99f, 0.78f, 0.22f, 1.0f}, Pattern::Dots},
    {{0.36f, 0.80f, 0.45f, 1.0f}, Pattern::Checker},
    {{0.70f, 0.45f, 0.92f, 1.0f}, Pattern::Rings},
};

inline Vec4 floorColor() { return {0.86f, 0.82f, 0.94f, 1.0f}; }

// A deterministic heap: `count` digits on a spiral, layered where it is dense.
inline void addHeap(RenderList& list, int count) {
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i);
        const float radius = 0.45f * std::sqrt(t + 0.5f);
        const float angle = t * 137.5f * kDegToRad;
        const int layer = i < 6 ? 1 : 0;
        const Vec3 p(radius * std::cos(angle) * 1.05f, 0.14f + 0.28f * static_cast<float>(layer),
                     radius * std::sin(angle) * 0.82f - 0.6f);
        MeshInstance m;
        m.mesh = MeshKind::Digit;
        m.digit = 1 + (i * 7) % 9;
        const Family& f = kFamilies[(i * 3 + i / 5) % 5];
        m.color = f.color;
        m.pattern = f.pattern;
        m.model = lyingPiece(p, std::fmod(t * 53.0f, 80.0f) - 40.0f, (i % 4 == 1) ? 8.0f : 0.0f);
        list.meshes.push_back(m);
    }
}

inline void addFloorAndSlots(RenderList& list) {
    MeshInstance floor;
    floor.mesh = MeshKind::Plane;
    floor.model = glm::scale(glm::translate(Mat4(1.0f), Vec3(0, 0, 1)), Vec3(16.0f, 1.0f, 22.0f));
    floor.color = floorColor();
    floor.castsShadow = false;
    list.meshes.push_back(floor);
    for (int s = 0; s < 3; ++s) {
        MeshInstance slot;
        slot.mesh = MeshKind::RoundedBox;
        slot.model = glm::scale(
            glm::translate(Mat4(1.0f), Vec3(-1.75f + 1.75f * static_cast<float>(s), 0.06f, 4.1f)),
            Vec3(1.45f, 0.12f, 1.45f));
        slot.color = {0.98f, 0.97f, 1.0f, 1.0f};
        list.meshes.push_back(slot);
    }
}

inline RenderList sampleScene(int width, int height) {
    RenderList list;
    list.camera = sampleCamera(width, height);
    list.clearColor = {0.42f, 0.36f, 0.62f, 1.0f};
    addFloorAndSlots(list);
    addHeap(list, 26);

    // A piece already in the first slot, and a merged "10" with its doors and a diamond.
    MeshInstance inSlot;
    inSlot.mesh = MeshKind::Digit;
    inSlot.digit = 7;
    inSlot.color = kFamilies[1].color;
    inSlot.pattern = kFamilies[1].pattern;
    inSlot.model = lyingPiece({-1.75f, 0.3f, 4.1f}, 0.0f, 0.0f, 0.95f);
    list.meshes.push_back(inSlot);

    MeshInstance ten;
    ten.mesh = MeshKind::Ten;
    ten.color = {1.0f, 0.84f, 0.3f, 1.0f};
    ten.model = glm::scale(glm::translate(Mat4(1.0f), Vec3(1.1f, 0.9f, 3.0f)), Vec3(0.85f));
    ten.model = glm::rotate(ten.model, -35.0f * kDegToRad, Vec3(1, 0, 0));
    list.meshes.push_back(ten);
    for (int side = 0; side < 2; ++side) {
        MeshInstance door;
        door.mesh = MeshKind::Door;
        door.color = {0.55f, 0.35f, 0.22f, 1.0f};
        const float x = side == 0 ? 0.6f : 1.6f;
        Mat4 m = glm::translate(Mat4(1.0f), Vec3(x, 0.9f, 3.25f));
        m = glm::rotate(m, -35.0f * kDegToRad, Vec3(1, 0, 0));
        m = glm::rotate(m, (side == 0 ? 1.0f : -1.0f) * 110.0f * kDegToRad, Vec3(0, 1, 0));
        if (side == 1) m = glm::scale(m, Vec3(-1, 1, 1));
        door.model = glm::scale(m, Vec3(1.0f, 0.9f, 0.9f));
        list.meshes.push_back(door);
    }
    MeshInstance gem;
    gem.mesh = MeshKind::Diamond;
    gem.color = {0.45f, 0.9f, 1.0f, 1.0f};
    gem.model = glm::scale(glm::translate(Mat4(1.0f), Vec3(2.4f, 1.6f, 2.2f)), Vec3(0.55f));
    list.meshes.push_back(gem);
    MeshInstance magnet, tips;
    magnet.mesh = MeshKind::Magnet;
    magnet.color = {0.9f, 0.2f, 0.22f, 1.0f};
    magnet.model = glm::rotate(glm::translate(Mat4(1.0f), Vec3(-2.5f, 0.5f, 2.4f)), 0.3f, Vec3(0, 0, 1));
    tips = magnet;
    tips.mesh = MeshKind::MagnetTips;
    tips.color = {0.85f, 0.87f, 0.9f, 1.0f};
    list.meshes.push_back(magnet);
    list.meshes.push_back(tips);

    WorldText label;
    label.text = "+10";
    label.height = 0.7f;
    label.color = {1.0f, 1.0f, 1.0f, 1.0f};
    label.outline = 0.1f;
    label.outlineColor = {0.3f, 0.15f, 0.45f, 1.0f};
    label.model = glm::translate(Mat4(1.0f), Vec3(1.1f, 2.1f, 3.0f));
    label.model = glm::rotate(label.model, -50.0f * kDegToRad, Vec3(1, 0, 0));
    list.worldTexts.push_back(label);

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    UiQuad bar;
    bar.min = {24.0f, h - 130.0f};
    bar.max = {w - 24.0f, h - 30.0f};
    bar.color = {0.18f, 0.13f, 0.32f, 0.85f};
    bar.sprite = "rounded";
    bar.cornerRadius = 28.0f;
    list.ui.push_back(bar);
    UiText level;
    level.text = "Seviye 12";
    level.position = {w * 0.5f, h - 80.0f};
    level.size = 46.0f;
    level.align = TextAlign::Center;
    level.outline = 3.0f;
    level.outlineColor = {0.1f, 0.05f, 0.2f, 1.0f};
    list.ui.push_back(level);
    UiQuad diamond;
    diamond.sprite = "diamond";
    diamond.min = {46.0f, h - 108.0f};
    diamond.max = {102.0f, h - 52.0f};
    diamond.color = {0.45f, 0.9f, 1.0f, 1.0f};
    list.ui.push_back(diamond);
    UiText count;
    count.text = "120";
    count.position = {112.0f, h - 80.0f};
    count.size = 38.0f;
    list.ui.push_back(count);
    UiQuad timerBack;
    timerBack.min = {w - 250.0f, h - 98.0f};
    timerBack.max = {w - 50.0f, h - 62.0f};
    timerBack.color = {0.08f, 0.05f, 0.15f, 1.0f};
    timerBack.cornerRadius = 18.0f;
    list.ui.push_back(timerBack);
    UiQuad timer = timerBack;
    timer.color = {0.45f, 0.9f, 0.4f, 1.0f};
    timer.fill = 0.62f;
    list.ui.push_back(timer);
    UiText hint;
    hint.text = "Onu bul: toplamı 10 yap!";
    hint.position = {w * 0.5f, 260.0f};
    hint.size = 36.0f;
    hint.align = TextAlign::Center;
    hint.outline = 3.0f;
    hint.outlineColor = {0.2f, 0.1f, 0.35f, 1.0f};
    list.ui.push_back(hint);
    for (int i = 0; i < 3; ++i) {
        UiQuad star;
        star.sprite = "star";
        const float x = w * 0.5f - 90.0f + 60.0f * static_cast<float>(i);
        star.min = {x, 150.0f};
        star.max = {x + 52.0f, 202.0f};
        star.color = i < 2 ? Vec4(1.0f, 0.82f, 0.2f, 1.0f) : Vec4(0.3f, 0.25f, 0.45f, 1.0f);
        list.ui.push_back(star);
    }
    const char* icons[] = {"magnet", "snowflake", "clock", "pause"};
    for (int i = 0; i < 4; ++i) {
        UiQuad button;
        button.sprite = "circle";
        const float x = 60.0f + 165.0f * static_cast<float>(i);
        button.min = {x, 30.0f};
        button.max = {x + 100.0f, 130.0f};
        button.color = {0.98f, 0.97f, 1.0f, 1.0f};
        list.ui.push_back(button);
        UiQuad icon;
        icon.sprite = icons[i];
        icon.min = {x + 22.0f, 52.0f};
        icon.max = {x + 78.0f, 108.0f};
        icon.color = {0.35f, 0.25f, 0.6f, 1.0f};
        list.ui.push_back(icon);
    }
    return list;
}

}  // namespace th::gfx::testing

// A scene seen through its main camera, as the player reads it: where a piece's glyph points on
// the screen and where things lie left to right.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/game_types.h"
#include "platform/camera/camera.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th::test {

inline const std::filesystem::path kScenes = std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes";

struct SeenScene {
    World w;
    bool loaded = false;

    explicit SeenScene(const std::string& file) {
        registerGameTypes(w);
        w.setScreenSize({720.0f, 1280.0f});
        loaded = loadScene(w, kScenes / file);
    }
    Object& at(const std::string& path) { return *w.scene().findByPath(path); }
    Vec2 screenOf(Vec3 p) { return Vec2(w.mainCamera()->worldToScreen(p, w.screenSize())); }
};

// A glyph turned by `rotation` at `at` reads upright and unmirrored when its local up (+y) shows
// as screen-up and its local right (+x) as screen-right, each within about 25 degrees.
inline ::testing::AssertionResult readsUpright(SeenScene& s, Quat rotation, Vec3 at) {
    const Vec2 centre = s.screenOf(at);
    const Vec2 up = glm::normalize(s.screenOf(at + rotation * Vec3(0.0f, 0.3f, 0.0f)) - centre);
    const Vec2 right = glm::normalize(s.screenOf(at + rotation * Vec3(0.3f, 0.0f, 0.0f)) - centre);
    if (up.y > 0.9f && right.x > 0.9f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "glyph up shows as (" << up.x << ", " << up.y << "), its right as (" << right.x
           << ", " << right.y << ") on the screen";
}

}  // namespace th::test

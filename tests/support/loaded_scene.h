// A world with the game's types and a scene of the given objects, loaded from text: for tests of
// one component at a time.
#pragma once

#include <string>

#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th {

struct LoadedScene {
    World w;
    explicit LoadedScene(const std::string& objects) {
        registerGameTypes(w.types());
        loaded = loadSceneFromString(w, R"({"objects": [)" + objects + "]}", "objects.json");
    }
    Object& at(const std::string& path) { return *w.scene().findByPath(path); }
    bool loaded = false;
};

}  // namespace th

// Feeds any bytes to the game as its levels file, beside the real pieces and panels. The game must
// load or reject the file without a crash, a leak or undefined behaviour; a file that loads then
// starts each of its first levels and plays a few frames of it.
//
// One world per process holds the game scene with a levels file of no level definitions;
// each input is loaded into it as a further file, played, and its objects removed again. Loading
// the whole game for every input would spend nearly all of the run on the same files. The input
// resolves its references (piece templates, the clock's labels) against that world, so a seed is
// a levels file without its include of pieces.json, which the world holds already.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevelsPerInput = 4;
constexpr int kFramesPerLevel = 3;

// A copy of the game's scene files in which levels.json defines the LevelRoot and nothing else.
fs::path sceneFolder() {
    const fs::path dir =
        fs::temp_directory_path() / ("tenheap-fuzz-levels-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(TENHEAP_ASSETS_DIR) / "scenes"))
        if (e.path().extension() == ".json" && e.path().filename() != "levels.json")
            fs::copy_file(e.path(), dir / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    // The game's own, with the templates the flow refers to, but no level definitions.
    std::ifstream in(fs::path(TENHEAP_ASSETS_DIR) / "scenes" / "levels.json");
    nlohmann::ordered_json levels = nlohmann::ordered_json::parse(in, nullptr, true, true);
    for (auto& object : levels["objects"])
        if (object.contains("components") && object["components"].contains("LevelSettings"))
            object["components"]["LevelSettings"]["perLevelOptions"] = nlohmann::json::array();
    std::ofstream(dir / "levels.json") << levels.dump();
    return dir;
}

struct Game {
    fs::path dir = sceneFolder();
    th::World world;
    Game() {
        world.log().capacity = 16;
        th::registerGameTypes(world.types());
        if (!th::loadScene(world, dir / "game.json")) __builtin_trap();
    }
};

Game& game() {
    static Game* g = new Game();
    return *g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& g = game();
    th::Scene& scene = g.world.scene();
    const std::set<uint64_t> before = [&] {
        std::set<uint64_t> ids;
        for (const th::ObjectRef& r : scene.roots()) ids.insert(r->id());
        return ids;
    }();
    const size_t objects = scene.objectCount();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!th::loadSceneFromString(g.world, text, (g.dir / "input.json").string())) {
        if (scene.objectCount() != objects) __builtin_trap();
        return 0;
    }
    std::vector<th::ObjectRef> added;
    for (const th::ObjectRef& r : scene.roots())
        if (!before.count(r->id())) added.push_back(r);
    for (th::Component* c : scene.componentsOfType(th::LevelSettings::Type())) {
        const th::Object* root = &c->object();
        while (root->parent()) root = root->parent().get();
        if (before.count(root->id())) continue;
        auto* settings = static_cast<th::LevelSettings*>(c);
        for (int level = 0; level < std::min(settings->levelCount(), kLevelsPerInput); ++level) {
            settings->InstantiateWithSettings(level);
            for (int f = 0; f < kFramesPerLevel; ++f) g.world.frame(1.0f / 60.0f);
        }
    }
    for (const th::ObjectRef& r : added)
        if (r) scene.destroyImmediate(r);
    scene.endOfFrame();
    return 0;
}

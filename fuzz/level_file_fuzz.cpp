// Feeds any bytes to the game as its levels.json, beside the real pieces and panels. The game must
// load or reject the file without a crash, a leak or undefined behaviour; a file that loads then
// starts each of its first levels and plays a few frames of it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevelsPerInput = 4;
constexpr int kFramesPerLevel = 3;

// A copy of the game's scene files in which levels.json is the fuzzer's.
const fs::path& sceneFolder() {
    static const fs::path folder = [] {
        const fs::path dir =
            fs::temp_directory_path() / ("tenheap-fuzz-levels-" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(TENHEAP_ASSETS_DIR) / "scenes"))
            if (e.path().extension() == ".json" && e.path().filename() != "levels.json")
                fs::copy_file(e.path(), dir / e.path().filename(),
                              fs::copy_options::overwrite_existing);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = sceneFolder();
    std::ofstream(dir / "levels.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    th::World world;
    world.log().capacity = 16;
    th::registerGameTypes(world);
    if (!th::loadScene(world, dir / "game.json")) {
        if (world.scene().objectCount() != 0) __builtin_trap();
        return 0;
    }
    for (th::Component* c : world.scene().componentsOfType(th::LevelSettings::Type())) {
        auto* settings = static_cast<th::LevelSettings*>(c);
        for (int level = 0; level < std::min(settings->levelCount(), kLevelsPerInput); ++level) {
            settings->InstantiateWithSettings(level);
            for (int f = 0; f < kFramesPerLevel; ++f) world.frame(1.0f / 60.0f);
        }
    }
    return 0;
}

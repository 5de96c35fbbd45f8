// The world of the fuzzers that play on the test scene: loaded once per process, and rewound to
// the state the load left (WorldSnapshot) before every input, so that each input starts from the
// same world whatever ran before it and a finding reproduces from its input alone. Loading the
// scene for every input took nearly all of the run; the rewind costs a small part of an input.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"
#include "platform/world/world_snapshot.h"

namespace th::fuzz {

inline std::optional<WorldSnapshot> load(World& world) {
    std::ifstream in(TENHEAP_ASSETS_DIR "/scenes/test_scene.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    world.log().capacity = 16;
    registerGameTypes(world);
    if (!loadSceneFromString(world, text, TENHEAP_ASSETS_DIR "/scenes/test_scene.json"))
        __builtin_trap();
    std::optional<WorldSnapshot> snapshot = WorldSnapshot::take(world);
    if (!snapshot) __builtin_trap();
    return snapshot;
}

inline World& testSceneWorld() {
    struct Loaded {
        World world;
        std::optional<WorldSnapshot> snapshot = load(world);
    };
    // Never destroyed: the process ends with the fuzzer, and the leak check looks at the end.
    static Loaded* loaded = new Loaded();
    loaded->snapshot->restore(loaded->world);
    return loaded->world;
}

}  // namespace th::fuzz

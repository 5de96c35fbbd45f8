// The world of the fuzzers that play on the test scene: loaded once and kept between inputs, each
// input going on from where the inputs before left it, as one long session would (loading the
// scene for every input took nearly all of the run). So that a state the inputs have worn down
// (every piece destroyed, say) does not narrow the search for long, a fresh world replaces it
// every `inputsPerWorld` inputs; a finding that does not reproduce from its input alone
// reproduces from the corpus run in order.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th::fuzz {

inline World& testSceneWorld(int inputsPerWorld) {
    static const std::string text = [] {
        std::ifstream in(TENHEAP_ASSETS_DIR "/scenes/test_scene.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    static auto* held = new std::unique_ptr<World>();
    static int inputs = 0;
    if (!*held || ++inputs % inputsPerWorld == 0) {
        auto world = std::make_unique<World>();
        world->log().capacity = 16;
        registerGameTypes(world->types());
        if (!loadSceneFromString(*world, text, TENHEAP_ASSETS_DIR "/scenes/test_scene.json"))
            __builtin_trap();
        *held = std::move(world);
    }
    return **held;
}

}  // namespace th::fuzz

// Feeds any bytes to the automation driver as request lines, on the test scene. Every line must
// be answered with one JSON object, without a crash, a leak or undefined behaviour. Frames are
// budgeted per input so that an "advance" of a million frames does not stall the run.
//
// The world is kept between inputs (test_scene_world.h).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "fuzz/test_scene_world.h"
#include "platform/driver/driver.h"
#include "platform/world/world.h"

namespace {

constexpr int kFramesPerInput = 12;
constexpr size_t kLinesPerInput = 64;
constexpr int kInputsPerWorld = 2000;

struct OutOfFrames : std::runtime_error {
    OutOfFrames() : std::runtime_error("out of frames for this input") {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    th::World& world = th::fuzz::testSceneWorld(kInputsPerWorld);
    int frames = kFramesPerInput;
    th::DriverHooks hooks;
    hooks.frame = [&](float dt) {
        if (--frames < 0) throw OutOfFrames();
        world.frame(dt);
    };
    th::Driver driver(world, hooks);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t lines = 0;
    for (size_t start = 0; start <= input.size() && lines < kLinesPerInput; ++lines) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string answer = driver.serve(input.substr(start, end - start));
        if (!answer.empty()) {
            const nlohmann::json a = nlohmann::json::parse(answer, nullptr, false);
            if (!a.is_object() || (a.contains("ok") == a.contains("error"))) __builtin_trap();
        }
        start = end + 1;
    }
    return 0;
}

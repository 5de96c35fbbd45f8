// Feeds any bytes to the automation driver as request lines, on the test scene. Every line must
// be answered with one JSON object, without a crash, a leak or undefined behaviour. Frames are
// budgeted per input so that an "advance" of a million frames does not stall the run.
//
// Every input starts from the world as loaded (test_scene_world.h).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/test_scene_world.h"
#include "platform/driver/driver.h"
#include "platform/world/world.h"

namespace {

constexpr int kFramesPerInput = 12;
constexpr size_t kLinesPerInput = 64;

struct OutOfFrames : std::runtime_error {
    OutOfFrames() : std::runtime_error("out of frames for this input") {}
};

// Whether `answer` is one JSON object with exactly one of "ok" and "error" among its own keys.
// Scanned, not parsed: the driver's answers come from a JSON writer, and parsing each one took a
// tenth of the run.
bool oneAnswer(std::string_view a) {
    if (a.size() < 2 || a.front() != '{') return false;
    int depth = 0, found = 0;
    bool inString = false, keyNext = false;
    size_t keyStart = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (keyNext) {
                    const std::string_view key = a.substr(keyStart, i - keyStart);
                    found += key == "ok" || key == "error";
                    keyNext = false;
                }
            }
        } else if (c == '"') {
            inString = true;
            keyStart = i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            keyNext = depth == 1;
        } else if (c == '}' || c == ']') {
            if (--depth == 0 && i + 1 != a.size()) return false;  // more after the object
        } else if (c == ',') {
            keyNext = depth == 1;
        }
    }
    return depth == 0 && !inString && found == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    th::World& world = th::fuzz::testSceneWorld();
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
        if (!answer.empty() && !oneAnswer(answer)) __builtin_trap();
        start = end + 1;
    }
    return 0;
}

// Feeds any bytes to the automation driver as request lines, on the test scene. Every line must
// be answered with one JSON object, without a crash, a leak or undefined behaviour. Frames are
// budgeted per input so that an "advance" of a million frames does not stall the run.
//
// Every input starts from the world as loaded (test_scene_world.h).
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

struct OutOfFrames : std::runtime_error {
    OutOfFrames() : std::runtime_error("out of frames for this input") {}
};

// Whether `answer` is one JSON object with exactly one of "ok" and "error" among its keys. Read
// without building it: building each answer took a tenth of the run.
bool oneAnswer(const std::string& answer) {
    struct Keys : nlohmann::json_sax<nlohmann::json> {
        int depth = 0, ok = 0, error = 0;
        bool objectAtTop = false;
        bool start_object(size_t) override {
            objectAtTop = objectAtTop || depth == 0;
            ++depth;
            return true;
        }
        bool end_object() override { return --depth, true; }
        bool start_array(size_t) override { return depth > 0 && ++depth; }
        bool end_array() override { return --depth, true; }
        bool key(string_t& k) override {
            if (depth == 1) {
                ok += k == "ok";
                error += k == "error";
            }
            return true;
        }
        bool null() override { return depth > 0; }
        bool boolean(bool) override { return depth > 0; }
        bool number_integer(number_integer_t) override { return depth > 0; }
        bool number_unsigned(number_unsigned_t) override { return depth > 0; }
        bool number_float(number_float_t, const string_t&) override { return depth > 0; }
        bool string(string_t&) override { return depth > 0; }
        bool binary(binary_t&) override { return false; }
        bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) override {
            return false;
        }
    } keys;
    return nlohmann::json::sax_parse(answer, &keys) && keys.objectAtTop &&
           keys.ok + keys.error == 1;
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

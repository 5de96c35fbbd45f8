// Feeds any bytes to the replay as a session recording. The reader must accept it or refuse it
// with one `NAME:LINE: ...` message, without a crash, a leak or undefined behaviour; a recording
// it accepts is played on the test scene (whatever scene its header names), its first frames
// only, so that a recording of a day does not stall the run.
//
// Every input starts from the world as loaded (test_scene_world.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/session_replay.h"
#include "fuzz/test_scene_world.h"
#include "platform/driver/driver.h"
#include "platform/world/world.h"

namespace {

constexpr uint64_t kFramesPerInput = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto recording = th::parseRecording(std::string_view(reinterpret_cast<const char*>(data), size),
                                        "input", error);
    if (!recording) {
        if (error.rfind("input:", 0) != 0) __builtin_trap();
        return 0;
    }
    th::World& world = th::fuzz::testSceneWorld();
    recording->lastFrame =
        std::min(recording->lastFrame, recording->header.startFrame + kFramesPerInput);
    world.setScreenSize(recording->header.screen);
    th::Driver driver(world);
    th::replayFrames(world, driver, *recording);
    return 0;
}

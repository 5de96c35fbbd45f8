/*
 * Loads a one-object scene for each row, with the row's JSON fields on a TargetFPS component, then
 * checks the frame rate target, the vSync count and the fallback log line after a single frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/display/target_fps.h"
#include "tests/support/loaded_scene.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(TargetFPS, SetsTheFrameRateTargetWhenTheSceneStarts) {
    struct Case {
        const char* fields;
        int refreshRate;
        int target, vSync;
        bool fallbackLine;
    };
    const Case cases[] = {
        {R"("limitFps": true)", 90, 30, 0, false},
        {R"("limitFps": true, "fps": 45)", 90, 45, 0, false},
        {R"("limitToDeviceRefreshRate": true)", 120, 120, 0, false},
        {R"("limitFps": true, "limitToDeviceRefreshRate": true)", 90, 90, 0, false},
        {R"("limitToDeviceRefreshRate": true)", 0, 60, 0, true},
        {R"("fps": 45)", 90, -1, 1, false},  // neither flag: left alone
    };
    for (const Case& c : cases) {
        LoadedScene f(std::string(R"({"name": "Settings", "components": {"TargetFPS": {)") +
                      c.fields + "}}}");
        ASSERT_TRUE(f.loaded) << c.fields;
        // Set between loading and the first frame, so the rate is in place when the component
        // acts. A rate of 0 counts as unknown: the target becomes 60 and the line is logged.
        f.w.frameRate().refreshRate = c.refreshRate;
        f.w.frame(kDt);
        EXPECT_EQ(f.w.frameRate().targetFrameRate, c.target) << c.fields;
        EXPECT_EQ(f.w.frameRate().vSyncCount, c.vSync) << c.fields;
        EXPECT_EQ(f.w.log().contains("refresh rate is unknown; using 60"), c.fallbackLine)
            << c.fields;
    }
}

}  // namespace
}  // namespace th

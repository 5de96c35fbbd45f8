/*
 * Writes the frame-rate settings once, in start, from up to two sources in turn. A value that is
 * not positive is logged: a fixed rate is then skipped, while an unknown refresh rate falls back
 * to a constant.
 */
#include "game/display/target_fps.h"

#include <string>

#include "platform/world/world.h"

namespace th {

namespace {
constexpr int kFallbackRefreshRate = 60;
}

const TypeInfo& TargetFPS::Type() {
    static const TypeInfo t = makeTypeInfo<TargetFPS>("TargetFPS");
    return t;
}

void TargetFPS::describe(TypeBuilder<TargetFPS>& t) {
    t.field("limitFps", &TargetFPS::limitFps)
        .field("fps", &TargetFPS::fps)
        .field("limitToDeviceRefreshRate", &TargetFPS::limitToDeviceRefreshRate);
}

void TargetFPS::start() {
    FrameRate& rate = world().frameRate();
    if (limitFps) {
        if (fps > 0) {
            rate.vSyncCount = 0;
            rate.targetFrameRate = fps;
        } else {
            world().log()("TargetFPS on " + object().path() + ": fps is " + std::to_string(fps) +
                          "; expected a positive frame rate, the fixed target is not applied");
        }
    }
    // Not an else: with both flags set, fps 30 and a 120 Hz display, the target goes to 30 and
    // then ends at 120.
    if (limitToDeviceRefreshRate) {
        int refresh = rate.refreshRate;
        if (refresh <= 0) {
            world().log()("TargetFPS: the display's refresh rate is unknown; using " +
                          std::to_string(kFallbackRefreshRate));
            refresh = kFallbackRefreshRate;
        }
        rate.vSyncCount = 0;
        rate.targetFrameRate = refresh;
    }
}

}  // namespace th

// What --timings prints at the window's exit: per-frame processor and wall times (after a few
// warm-up frames), the drawn frames beside a bare clear and swap of the same window, the first
// frame's time after the process started and the peak memory.
#pragma once

#include <vector>

#include "platform/render/render_list.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "platform/world/time.h"

namespace th {

struct FrameSample {
    double update = 0, list = 0, draw = 0;  // CPU seconds of the main thread
    double frame = 0;                       // wall seconds from the frame's start to its swap
    double interval = 0;                    // wall seconds since the previous frame's start
    double process = 0;                     // CPU seconds of every thread, frame start to start
    bool drawn = false;                     // false: nothing new, neither drawn nor swapped
};

class FrameTimings {
  public:
    void add(const FrameSample& sample) { samples_.push_back(sample); }
    // Once the window has shown its first frame (later calls change nothing).
    void firstSwap();
    // Times clear and swap of `window` with nothing drawn, for the drawn frames to be set beside.
    void measureBareFrame(Window& window, RealClock& clock);
    // To standard error; `multisamples` and `edgeFilter` of the frames drawn, the stats and list
    // of the last one.
    void print(glm::ivec2 size, int multisamples, bool edgeFilter, const gfx::RenderStats& stats,
               const gfx::RenderList& list) const;

  private:
    std::vector<FrameSample> samples_;
    double firstFrame_ = -1;  // seconds from the process's start to the first swap
    double bareFrame_ = 0;    // wall seconds of a clear and swap of the same window
};

}  // namespace th

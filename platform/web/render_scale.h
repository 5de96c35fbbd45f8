// The page's drawing resolution, adapted to the measured frame time. Where the browser's WebGL
// cannot draw the full backing store within a frame (a software rasteriser, a weak phone GPU),
// the game is drawn into fewer pixels and the browser scales them up; the layout, the UI and the
// pointer keep their pixels. Plain values in and out, so it runs without a browser.
//
// A run of frames drawn back to back whose median interval is over the budget lowers the scale
// at once to where that run would have fitted (at least a step); a run within the frame raises it
// again a step, after a wait that doubles each time a raise proves too much (so that it settles
// instead of swinging).
#pragma once

#include <vector>

namespace th {

class RenderScale {
  public:
    static constexpr float kMin = 0.5f;
    static constexpr float kStep = 0.8f;        // a step: 64% of the pixels
    static constexpr int kRun = 12;             // frames per judgement
    static constexpr double kOverBudget = 1.3;  // of the frame: slower than this is too slow
    static constexpr double kFirstWait = 4.0;   // seconds before trying a step up again

    float scale() const { return scale_; }

    // One drawn frame, `interval` seconds after the frame before it, which was drawn too
    // (`afterDrawn`), at `now` seconds; `frame` is the time the display gives a frame (1/60 s,
    // longer when the game runs at a lower rate). True when scale() changed.
    bool drawn(double interval, bool afterDrawn, double frame, double now);

  private:
    float scale_ = 1.0f;
    std::vector<double> run_;
    double changedAt_ = 0.0;
    double wait_ = kFirstWait;
    bool raised_ = false;  // the last change was a step up, not yet proven
};

}  // namespace th

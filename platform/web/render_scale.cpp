#include "platform/web/render_scale.h"

#include <algorithm>
#include <cmath>

namespace th {

namespace {
constexpr double kLongestWait = 60.0;
// A frame longer than this is a stall or a return, not the drawing's cost.
constexpr double kGap = 0.25;
}  // namespace

bool RenderScale::drawn(double interval, bool afterDrawn, double frame, double now) {
    if (!afterDrawn || interval <= 0.0 || interval > kGap) return false;
    run_.push_back(interval);
    if (run_.size() < static_cast<size_t>(kRun)) return false;
    std::nth_element(run_.begin(), run_.begin() + kRun / 2, run_.end());
    const double median = run_[kRun / 2];
    run_.clear();
    const float before = scale_;
    if (median > frame * kOverBudget) {
        if (raised_) wait_ = std::min(wait_ * 2.0, kLongestWait);
        raised_ = false;
        // The drawing's time goes with the pixels, the square of the scale: one step to where the
        // run would have fitted, at least kStep, so that a far too slow frame settles at once.
        const double fit = std::sqrt(frame * kOverBudget / median);
        scale_ = std::max(kMin, scale_ * static_cast<float>(std::min<double>(fit, kStep)));
    } else if (scale_ < 1.0f && now - changedAt_ >= wait_) {
        // Within the frame at this scale says little of the next one up: try it, and take it
        // back if the next run is too slow.
        raised_ = true;
        scale_ = std::min(1.0f, scale_ / kStep);
    } else {
        raised_ = false;
    }
    if (scale_ == before) return false;
    changedAt_ = now;
    return true;
}

}  // namespace th

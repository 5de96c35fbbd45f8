#include "apps/warning_banner.h"

namespace th {

const std::string& WarningBanner::update(World& world) {
    const Log& log = world.log();
    const double now = world.time().time;
    if (log.warningCount() != seen_) {
        seen_ = log.warningCount();
        event_ = log.warnings().empty() ? std::string() : log.warnings().back().banner;
        until_ = now + kSeconds;
    }
    const std::string& problem = world.store().problem();
    if (!problem.empty())
        text_ = "Progress cannot be saved: " + problem;
    else
        text_ = now < until_ ? event_ : std::string();
    return text_;
}

void WarningBanner::draw(gfx::RenderList& list, Vec2 screen) const {
    if (text_.empty()) return;
    // The bottom edge: the HUD's counters and buttons keep the top and start above this band.
    const float height = 36.0f;
    gfx::UiQuad back;
    back.min = {0.0f, 0.0f};
    back.max = {screen.x, height};
    back.color = {0.55f, 0.1f, 0.08f, 0.9f};
    list.ui.emplace_back(back);
    gfx::UiText label;
    label.text = text_;
    label.position = {screen.x * 0.5f, height * 0.5f};
    label.size = 18.0f;
    label.align = gfx::TextAlign::Center;
    label.wrapWidth = screen.x - 24.0f;
    list.ui.emplace_back(label);
}

}  // namespace th

#include "apps/warning_banner.h"

namespace th {

const std::string& WarningBanner::update(World& world) {
    const Log& log = world.log();
    const double now = world.time().time;
    // Comparing counts lets a repeated identical warning restart the time: one seen at 20 shows
    // until just before 28.
    if (log.warningCount() != seen_) {
        seen_ = log.warningCount();
        event_ = log.warnings().empty() ? std::string() : log.warnings().back().banner;
        until_ = now + kSeconds;
    }
    const std::string& problem = world.store().problem();
    // The event's time runs on behind a save problem.
    if (!problem.empty())
        text_ = "Progress cannot be saved: " + problem;
    else
        text_ = now < until_ ? event_ : std::string();
    return text_;
}

void WarningBanner::draw(gfx::RenderList& list, Vec2 screen) const {
    if (text_.empty()) return;
    // A thin band along the top edge: the HUD's counters and buttons begin below it (24 pixels
    // down on the main menu), and the bottom edge holds the power-ups' captions.
    const float height = 24.0f;
    gfx::UiQuad back;
    back.min = {0.0f, screen.y - height};
    back.max = {screen.x, screen.y};
    back.color = {0.55f, 0.1f, 0.08f, 0.9f};
    list.ui.emplace_back(back);
    gfx::UiText label;
    label.text = text_;
    label.position = {screen.x * 0.5f, screen.y - height * 0.5f};
    label.size = 17.0f;
    label.align = gfx::TextAlign::Center;
    label.wrapWidth = screen.x - 24.0f;
    list.ui.emplace_back(label);
}

}  // namespace th

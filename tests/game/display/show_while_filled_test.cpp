// The multiplier line shown only while it means something.
#include <gtest/gtest.h>

#include "game/display/show_while_filled.h"
#include "platform/ui/ui.h"
#include "tests/support/loaded_scene.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(ShowWhileFilled, ShowsTheLineOnlyWhileItsFillHoldsSomething) {
    // The watcher sits beside the line, not under it, so hiding the line leaves the watcher itself
    // active.
    LoadedScene f(
        R"({"name": "Watch", "components": {"ShowWhileFilled": {"fill": "Line/Fill", "shown": "Line"}}},
          {"name": "Line", "children": [
            {"name": "Fill", "components": {"Image": {"fillMethod": "Horizontal", "fillAmount": 0}}}]})");
    ASSERT_TRUE(f.loaded);
    Image& fill = *f.at("Line/Fill").get<Image>();
    // The closing 0 checks that the line is hidden again after being shown; each amount gets one
    // frame to take effect before the flag is read.
    for (const float amount : {0.0f, 0.4f, 1.0f, 0.0f}) {
        fill.fillAmount = amount;
        f.w.frame(kDt);
        EXPECT_EQ(f.at("Line").activeSelf(), amount > 0.0f) << amount;
    }
}

}  // namespace
}  // namespace th

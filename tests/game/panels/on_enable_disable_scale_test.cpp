/*
 * Opens and closes a panel through OnEnableDisableScale and samples its scale and active flag as
 * frames pass. Each direction takes two steps of scaleUpTime, first to scalePop and then to the
 * final scale. The object is loaded inactive at scale zero, so opening must also activate it.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/panels/on_enable_disable_scale.h"
#include "tests/support/loaded_scene.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A closed panel: inactive at scale zero.
std::string panel(float scaleUpTime) {
    return R"({"name": "Panel", "active": false, "scale": [0, 0, 0], "components": {
        "OnEnableDisableScale": {"scale": [1, 1, 1], "scalePop": [1.5, 1.5, 1.5],
                                 "scaleUpTime": )" +
           std::to_string(scaleUpTime) + "}}}";
}

TEST(OnEnableDisableScale, OpensAndClosesWithAPopOfTwoSteps) {
    LoadedScene f(panel(0.2f));
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Panel");
    auto& pop = *o.get<OnEnableDisableScale>();

    pop.EnableWithScale();
    EXPECT_TRUE(o.activeSelf()) << "active at once";
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.5f, 1e-4f) << "reaches scalePop after one step";
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.0f, 1e-4f);

    pop.DisableWithScale();
    f.w.run(0.2f);
    EXPECT_NEAR(o.localScale().x, 1.5f, 1e-4f);
    // Stops one frame short of the end of the second step, so the next frame alone must switch the
    // object off.
    f.w.run(0.2f - kDt);
    EXPECT_TRUE(o.activeSelf()) << "stays active through both steps";
    f.w.frame(kDt);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(0.0f));

    // Closing a closed panel still runs both steps and ends inactive.
    pop.DisableWithScale();
    // Two steps take 0.4 s, so 0.5 s covers both.
    f.w.run(0.5f);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(0.0f));
}

TEST(OnEnableDisableScale, WithNoDurationOpensAtItsScaleAfterTheTwoSteps) {
    LoadedScene f(panel(0.0f));
    ASSERT_TRUE(f.loaded);
    Object& o = f.at("Panel");
    o.get<OnEnableDisableScale>()->EnableWithScale();
    // Even steps of no length are given a few frames to pass; the pop must not be left as the
    // final scale.
    f.w.run(3 * kDt);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_EQ(o.localScale(), Vec3(1.0f));
}

}  // namespace
}  // namespace th

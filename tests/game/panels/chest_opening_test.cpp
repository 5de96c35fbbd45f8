// The opening of a chest on its panel.
#include <gtest/gtest.h>

#include "game/panels/chest_opening.h"
#include "platform/ui/ui.h"
#include "tests/support/loaded_scene.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Each showing starts closed with nothing on offer, opens the lid about its hinge, and ends with
// the rewards at full size; showing it again plays it again from the closed chest.
TEST(ChestOpening, OpensEachTimeItShowsAndEndsWithTheRewardsShown) {
    LoadedScene f(R"({"name": "Card", "active": false, "components": {
        "ChestOpening": {"chest": "./Chest", "lid": "./Chest/Lid", "glow": "./Glow",
                         "first": "./Coins", "second": "./PowerUp"}},
      "children": [
        {"name": "Chest", "children": [
          {"name": "Lid", "components": {"UiRect": {"offset": [0, -5], "size": [190, 190]}}}]},
        {"name": "Glow"}, {"name": "Coins"}, {"name": "PowerUp"}]})");
    ASSERT_TRUE(f.loaded);
    Object& card = f.at("Card");
    UiRect& lid = *f.at("Card/Chest/Lid").get<UiRect>();
    const auto* opening = card.get<ChestOpening>();
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        card.setActive(true);
        f.w.frame(kDt);
        EXPECT_NEAR(lid.offset.y, -5.0f, 1e-3f) << "closed while it shakes";
        EXPECT_LT(f.at("Card/Coins").localScale().x, 0.01f);
        EXPECT_LT(f.at("Card/Glow").localScale().x, 0.01f);
        f.w.run(ChestOpening::kEnd + 0.1f, kDt);
        EXPECT_TRUE(opening->open());
        EXPECT_GT(lid.offset.y, 0.0f) << "lifted";
        EXPECT_LT(lid.offset.x, 0.0f) << "its centre swung back about the hinge at its left";
        EXPECT_NEAR(f.at("Card/Chest/Lid").localEulerAngles().z, opening->tilt, 0.1f);
        for (const char* shown : {"Card/Glow", "Card/Coins", "Card/PowerUp"})
            EXPECT_NEAR(f.at(shown).localScale().x, 1.0f, 1e-4f) << shown;
        card.setActive(false);
    }
}

}  // namespace
}  // namespace th

/*
 * Awards stars for a cleared level from the share of time left and checks both what the panel
 * lights and what the store keeps. The fixture gives LevelStars three inactive star objects, and
 * lit() counts those switched on. The best of each level is stored under its own key, apart from
 * the stars just shown.
 */
#include "game/meta/level_stars.h"

#include <gtest/gtest.h>

#include "game/game_types.h"
#include "platform/world/world.h"

namespace th {
namespace {

struct StarsFixture {
    World world;
    LevelStars* stars = nullptr;
    std::vector<ObjectRef> earned;

    StarsFixture() {
        registerGameTypes(world.types());
        ObjectRef panel = world.scene().create("LevelCleared");
        stars = &panel->add<LevelStars>();
        for (int i = 0; i < 3; ++i) {
            earned.push_back(world.scene().create("Star" + std::to_string(i + 1), panel));
            earned.back()->setActive(false);
        }
        stars->stars = earned;
    }
    int lit() const {
        int n = 0;
        for (const ObjectRef& o : earned) n += o->activeSelf();
        return n;
    }
};

TEST(LevelStars, TheShareOfTimeLeftGivesOneToThreeStarsAndTheBestIsNeverLowered) {
    StarsFixture f;
    const struct {
        float share;
        int shown, kept;
    } clears[] = {
        {0.10f, 1, 1},  // a close call
        {0.25f, 2, 2},  // on the two-star line
        {0.49f, 2, 2}, {0.90f, 3, 3},
        {0.05f, 1, 3},  // a worse clear later shows its own star but keeps the best
    };
    // All clears use one fixture, so each row builds on the best left by those before it: 0.05
    // shows 1 star but keeps the 3 earned at 0.90.
    for (const auto& c : clears) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(f.stars->Award(7, c.share), c.shown);
        EXPECT_EQ(f.lit(), c.shown);
        EXPECT_EQ(f.world.store().getInt("Stars.7"), c.kept);
    }
    EXPECT_EQ(f.stars->best(8), 0) << "each level keeps its own";
    EXPECT_FALSE(f.world.store().hasKey("Stars.8"));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(f.world.store().getInt("Level", -1), -1) << "the progress keys are left alone";
}

TEST(LevelStars, ADamagedStoredBestIsNamedAndReplaced) {
    // A best runs from 0 to 3; these lie below, just above and far above that.
    for (int stored : {-2, 4, 1000}) {
        SCOPED_TRACE(stored);
        StarsFixture f;
        f.world.store().setInt("Stars.12", stored);
        EXPECT_EQ(f.stars->best(12), 0);
        EXPECT_EQ(f.world.store().getInt("Stars.12"), 0);
        const auto lines = f.world.log().since(0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"Stars.12\" holds " + std::to_string(stored)), std::string::npos)
            << lines[0];
        // The bad value is gone, so two stars count as a new best even where 4 or 1000 was stored.
        EXPECT_EQ(f.stars->Award(12, 0.3f), 2);
        EXPECT_EQ(f.world.store().getInt("Stars.12"), 2);
    }
}

}  // namespace
}  // namespace th

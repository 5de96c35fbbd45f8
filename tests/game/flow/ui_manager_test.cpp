/*
 * Takes the level flow from the main menu through start, win, time running out, pause and leaving,
 * and checks it by the state it leaves behind. The tests build a FlowFixture, set stored values
 * and level definitions, start a level or call the UI manager's button methods directly, and then
 * run frames. Results are read from active panels, the clock, the store and the recorded haptics,
 * analytics and log. Definitions and stored values have to be in place before the level starts,
 * because starting reads them. Removed pieces leave at the end of a frame, so a win needs at least
 * one more frame to show. Cursors into the recordings separate what a step caused from what came
 * before it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "flow_fixture.h"
#include "game/meta/level_stars.h"
#include "game/meta/player_records.h"

using namespace th;
using th::testing::FlowFixture;

namespace {

constexpr float kFrame = FlowFixture::kFrame;

// Expected events are compared whole, so a start carries the neutral outcome too: not completed,
// score 0.
AnalyticsEvent started(std::string level) {
    return {"game_started", std::move(level), false, 0};
}
// The parameters are in a different order from the event's fields, where the level comes before
// the outcome.
AnalyticsEvent finished(bool completed, int score, std::string level) {
    return {"game_finished", std::move(level), completed, score};
}

}  // namespace

TEST(LevelFlow, FirstRunShowsLevelZeroAndStoresIt) {
    FlowFixture f;
    ASSERT_FALSE(f.world.store().hasKey("Level"));
    f.world.frame(kFrame);
    EXPECT_EQ(f.menuLabel->text, "0");
    EXPECT_EQ(f.levelLabel->text, "0");
    EXPECT_TRUE(f.world.store().hasKey("Level"));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(f.world.store().getInt("Level", -1), 0);
}

TEST(LevelFlow, LevelUpAndDownStopAtTheDefinitionsAndZero) {
    const struct {
        int from;
        bool up;
        int shown;
    } cases[] = {
        {4, true, 5},
        {10, true, 10},  // 10 is the last of the 11 definitions
        {4, false, 3},
        {0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.up ? " up" : " down"));
        FlowFixture f;
        f.world.store().setInt("Level", c.from);
        // This frame brings the stored level onto the labels before the button method moves it.
        f.world.frame(kFrame);
        c.up ? f.ui->LevelUp() : f.ui->LevelDown();
        EXPECT_EQ(f.menuLabel->text, std::to_string(c.shown));
        EXPECT_EQ(f.world.store().getInt("Level"), c.shown);
        // One soft impact is expected at the limits as well: going up from 10 or down from 0
        // changes no level but still answers the press.
        EXPECT_EQ(f.haptics().since(0), std::vector<HapticType>{HapticType::SoftImpact});
    }
}

TEST(LevelFlow, StartingALevelResetsTheSlotsSpawnsAndDrops) {
    FlowFixture f;
    // Leftovers of an earlier level are planted first: a family, a counted sum, a full slot, the
    // dark overlay and earned diamonds. Without them the reset checks below would pass on a fresh
    // fixture whatever the start did. The main menu object merely serves as something to fill the
    // slot with.
    f.slots->modelID = 2;
    f.slots->sumOnce = true;
    f.slot1->fill(f.mainMenu);
    f.blackness->setActive(true);
    f.rewards->setDiamondsEarned(7);
    f.startLevel(5);

    EXPECT_EQ(f.slots->modelID, 0);
    EXPECT_FALSE(f.slots->sumOnce);
    EXPECT_FALSE(f.slot1->isFull);
    EXPECT_EQ(f.slot1->thisSlotsObject, nullptr);
    EXPECT_FALSE(f.mainMenu->activeSelf());
    EXPECT_FALSE(f.blackness->activeSelf());
    EXPECT_TRUE(f.wall->activeSelf());
    EXPECT_TRUE(f.loading->activeSelf());
    EXPECT_EQ(f.diamonds->text, "0");
    EXPECT_EQ(f.analytics().since(0), std::vector<AnalyticsEvent>{started("5")});
    EXPECT_TRUE(f.timer->object().activeSelf());
    EXPECT_EQ(f.timer->timeRemaining, 65.0f);
    EXPECT_EQ(f.root->childCount(), 1u);
    EXPECT_GT(f.pieceCount(), 0u);

    // Stops just short of the 1 s at which the cover goes. The next 0.2 s reach 1.15 s, past both
    // the end of the drop and the removal of the cover.
    f.world.run(0.95f);
    EXPECT_TRUE(f.loading->activeSelf());
    f.world.run(0.2f);  // the drop (0.9 s, 0.1 s long) is over and the cover gone (1 s)
    EXPECT_EQ(f.root->position(), Vec3(0, 10, 0));
    EXPECT_FALSE(f.loading->activeSelf());
}

TEST(LevelFlow, TutorialLevelsSpawnTheirSetsAndLeaveTheClockAsItWas) {
    {
        FlowFixture f;
        // A value no definition supplied, so finding 10 again at the end shows that level 0
        // neither set the clock nor ran it.
        f.timer->timeRemaining = 10.0f;
        f.startLevel(0);
        EXPECT_FALSE(f.timer->object().activeSelf());
        // Level 0 spawns one set object with the two pieces inside it, so the pieces are
        // grandchildren of the root. Level 3 puts its two directly under the root.
        ASSERT_EQ(f.root->childCount(), 1u);
        EXPECT_EQ(f.root->child(0)->childCount(), 2u);
        EXPECT_EQ(f.pieceCount(), 2u);
        f.world.run(2.0f);
        EXPECT_EQ(f.timer->timeRemaining, 10.0f);  // hidden and not counting
    }
    {
        FlowFixture f;
        f.timer->timeRemaining = 50.0f;
        // The lesson's pieces take the level's authored turn (here face up, none about the
        // vertical), not any turn at all.
        f.settings->minRotation = f.settings->maxRotation = Vec3(-90.0f, 180.0f, 0.0f);
        f.startLevel(3);
        EXPECT_TRUE(f.timer->object().activeSelf());
        ASSERT_EQ(f.root->childCount(), 2u);  // the two level2Objects, directly under the root
        const Quat faceUp = eulerToQuat(Vec3(-90.0f, 180.0f, 0.0f));
        for (const ObjectRef& p : f.root->children()) {
            EXPECT_GE(p->position().y, 1.0f);
            EXPECT_LE(p->position().y, 2.0f);
            // A quaternion and its negative are the same rotation, so the dot product may come out
            // near 1 or near -1. The absolute value accepts both.
            EXPECT_NEAR(std::abs(glm::dot(p->rotation(), faceUp)), 1.0f, 1e-4f);
        }
        f.world.run(1.0f);
        EXPECT_NEAR(f.timer->timeRemaining, 49.0f, 0.05f);  // not re-armed: runs on from 50
    }
}

// Level 3 carries the clock, but one that holds no time (the last level was lost and given up,
// or cleared on its last frame) gets the seconds of level 3's own definition instead of losing
// it at once; without a definition the clock is left as it was.
TEST(LevelFlow, TheSecondTutorialOnAnEmptyClockGetsItsOwnSeconds) {
    // The held times are zero and slightly below it, because a clock can end a frame past zero and
    // must count as empty there too.
    const struct {
        const char* what;
        float held;
        bool defined;
        float expected;
    } cases[] = {
        {"times up", 0.0f, true, 45.0f},
        {"cleared past zero", -0.01f, true, 45.0f},
        {"no definition", 0.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlowFixture f;
        f.settings->perLevelOptions[3].timer = 45.0f;
        // Keeps definitions 0 to 2, which leaves level 3 without one.
        if (!c.defined) f.settings->perLevelOptions.resize(3);
        f.timer->timeRemaining = c.held;
        f.startLevel(3);
        EXPECT_EQ(f.root->childCount(), 2u) << "the level starts either way";
        EXPECT_EQ(f.timer->timeRemaining, c.expected);
        f.world.run(1.0f);
        // After a second the defined clock has about 44 of its 45 s left and no panel shows. The
        // undefined one still stands at zero, so the times-up panel opens.
        EXPECT_EQ(f.timesUp->activeInHierarchy(), !c.defined);
    }
}

TEST(LevelFlow, WinOpensTheClearedPanelOnceAndHoldsTheClockEveryFrame) {
    FlowFixture f;
    f.startLevel(2);
    f.world.run(1.5f);
    f.removeAllPieces();
    f.world.frame(kFrame);  // the pieces go at this frame's end
    // Set between the frame that removes the pieces and the frame that notices the empty heap, so
    // the success haptic falls after it.
    const size_t cursor = f.haptics().cursor();
    f.world.frame(kFrame);
    EXPECT_TRUE(f.cleared->activeSelf());
    EXPECT_TRUE(f.blackness->activeSelf());
    const float held = f.timer->timeRemaining;
    f.world.run(2.0f);
    // Two more seconds with an empty heap must not announce the win again: one success in all,
    // with the clock held throughout.
    EXPECT_EQ(f.haptics().since(cursor), std::vector<HapticType>{HapticType::Success});
    EXPECT_EQ(f.timer->timeRemaining, held);
    EXPECT_TRUE(f.ui->levelClearedShowedOnce);
}

TEST(LevelFlow, NoWinOnTheMainMenuOrWhenTheLastPieceGoesAtZero) {
    {
        FlowFixture f;
        // The heap is empty and time is left, so the open main menu is what has to keep this from
        // counting as a win.
        f.timer->timeRemaining = 20.0f;
        f.world.run(1.0f);
        EXPECT_FALSE(f.cleared->activeSelf());
        EXPECT_TRUE(f.haptics().since(0).empty());
    }
    {
        FlowFixture f;
        f.startLevel(2);
        f.world.frame(kFrame);
        // The panel and its flag are set by hand as if a win had already been shown. With the
        // clock at zero the flow must take both back, not merely refrain from opening the panel.
        f.cleared->setActive(true);
        f.ui->levelClearedShowedOnce = true;
        f.timer->timeRemaining = 0.0f;
        f.removeAllPieces();
        f.world.run(0.5f);
        EXPECT_FALSE(f.cleared->activeSelf());
        EXPECT_FALSE(f.ui->levelClearedShowedOnce);
        EXPECT_EQ(f.timer->timeRemaining, 0.0f);
        for (HapticType h : f.haptics().since(0)) EXPECT_NE(h, HapticType::Success);
    }
}

TEST(LevelFlow, NextBanksTheDiamondsReportsAndAdvancesExceptAtTheLastLevel) {
    const struct {
        int level;
        int next;
    } cases[] = {{2, 3}, {100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        FlowFixture f;
        const LevelSettings::Levels two = f.settings->perLevelOptions[2];
        // Fills the new entries up to index 100 with level 2's definition, which makes 100 a level
        // that can be started and also the last one.
        f.settings->perLevelOptions.resize(101, two);
        f.world.store().setInt("Diamond", 7);
        f.startLevel(c.level);
        f.world.frame(kFrame);
        f.rewards->setDiamondsEarned(5);  // the counter as the diamond flights left it
        f.removeAllPieces();
        f.world.run(0.5f);
        ASSERT_TRUE(f.cleared->activeSelf());
        const size_t events = f.analytics().cursor();

        f.ui->LevelClearedNext();
        EXPECT_EQ(f.world.store().getInt("Diamond"), 12);
        EXPECT_EQ(f.world.store().getInt("Level"), c.next);
        // The reported score is the banked total and not the level's own earnings: 7 stored plus 5
        // earned gives 12.
        EXPECT_EQ(f.analytics().since(events),
                  std::vector<AnalyticsEvent>{finished(true, 12, std::to_string(c.level))});
        EXPECT_TRUE(f.mainMenu->activeSelf());
        // Right after the call the pause panel is active along with the main menu, and the dark
        // overlay is still up. The check records that state as it is before the next frame.
        EXPECT_TRUE(f.pauseMenu->activeSelf());
        EXPECT_FALSE(f.cleared->activeSelf());
        EXPECT_TRUE(f.blackness->activeSelf());
        // The pieces and their parents are destroyed at the end of a frame, so the root is counted
        // empty only after this one.
        f.world.frame(kFrame);
        EXPECT_EQ(f.root->childCount(), 0u);
        EXPECT_EQ(f.menuLabel->text, std::to_string(c.next));
    }
}

// A hard level is marked on the main menu while it is the level shown, and its clear bonus joins
// the level's diamonds once, when it is won.
TEST(LevelFlow, AHardLevelIsMarkedOnTheMenuAndItsBonusIsBankedOnce) {
    FlowFixture f;
    ObjectRef mark = f.world.scene().create("HardMark");
    // The mark is an ordinary object handed to the UI manager, which switches it on and off with
    // the level shown.
    f.ui->hardLevelMark = mark;
    f.settings->perLevelOptions[5].hard = true;
    f.settings->perLevelOptions[5].clearBonus = 6;
    // The levels run in one world, so 6 also proves that the mark goes away after 5. Level 50 has
    // no definition and must simply be unmarked.
    for (const auto& [level, marked] : {std::pair{4, false}, {5, true}, {6, false}, {50, false}}) {
        f.world.store().setInt("Level", level);
        f.world.frame(kFrame);
        EXPECT_EQ(mark->activeSelf(), marked) << "level " << level;
    }

    f.world.store().setInt("Diamond", 1);
    f.startLevel(5);
    f.world.frame(kFrame);
    f.rewards->setDiamondsEarned(4);  // what the merges paid
    f.removeAllPieces();
    f.world.run(1.0f);
    ASSERT_TRUE(f.cleared->activeSelf());
    // The panel shows 4 from merges plus the bonus of 6. Banking adds that 10 to the stored 1 and
    // gives 11; a bonus counted twice would give 17.
    EXPECT_EQ(f.clearedDiamonds->text, "10");
    f.ui->LevelClearedNext();
    EXPECT_EQ(f.world.store().getInt("Diamond"), 11);
}

// The stars go by the share of the clock left when the level was won, measured from what the
// clock held when the level started.
TEST(LevelFlow, AWinAwardsStarsByTheShareOfTheClockLeft) {
    // With 62 s on the clock, spending 2, 40 and 55 s leaves about 97, 35 and 11 percent. The
    // cases sit well inside their bands, so they do not pin the exact limits.
    const struct {
        float spent;  // of the level's 62 s
        int stars;
    } cases[] = {{2.0f, 3}, {40.0f, 2}, {55.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spent);
        FlowFixture f;
        // Added before the level starts, so the component is there when the win is scored.
        auto& stars = f.cleared->add<LevelStars>();
        f.startLevel(2);
        f.world.run(c.spent);
        f.removeAllPieces();
        f.world.run(0.1f);
        ASSERT_TRUE(f.cleared->activeSelf());
        EXPECT_EQ(f.world.store().getInt("Stars.2"), c.stars);
        EXPECT_EQ(stars.best(2), c.stars);
    }
}

// Seconds bought on the times-up panel count as the level's: the clear took the clock time it
// used, not a negative span.
TEST(LevelFlow, ASecondChanceBoughtCountsInTheClearsTime) {
    FlowFixture f;
    ObjectRef meta = f.world.scene().create("Meta");
    auto& records = meta->add<PlayerRecords>();
    // The records are reached through this object, so it has to be attached before the win.
    f.ui->meta = meta;
    f.world.store().setInt("Coin", 100);
    // Half a second on the clock makes the 1 s run below end in times up.
    f.settings->perLevelOptions[2].timer = 0.5f;
    f.startLevel(2);
    f.world.run(1.0f);
    ASSERT_TRUE(f.timesUp->activeSelf());
    f.ui->TimesUpAddTime();
    f.world.run(10.0f);
    f.removeAllPieces();
    f.world.run(0.1f);
    ASSERT_TRUE(f.cleared->activeSelf());
    const auto fastest = records.record("Fastest.2");
    ASSERT_TRUE(fastest);
    // The score is in tenths of a second: 0.5 s before the panel and 10 s after it make 10.5 s, or
    // 105. Subtracting the roughly 20 s left from the original 0.5 s alone would give a negative
    // time. The margin of 2 allows for frame steps.
    EXPECT_NEAR(fastest->score, 105, 2) << "0.5 s and 10 of the 30 bought";
    EXPECT_EQ(records.record("Highest")->score, 2);
}

TEST(LevelFlow, LeavingForTheMainMenuClearsTheLevelAndLeavesTheClockRunning) {
    FlowFixture f;
    f.startLevel(2);
    f.world.run(2.0f);
    f.ui->ShowMainMenu();
    EXPECT_TRUE(f.mainMenu->activeSelf());
    EXPECT_TRUE(f.loading->activeSelf());
    const float before = f.timer->timeRemaining;
    // Longer than the second the loading cover stays up, so the cleared root and the missing cover
    // are read after the change of screen is finished.
    f.world.run(1.1f);
    EXPECT_EQ(f.root->childCount(), 0u);
    EXPECT_EQ(f.root->position(), Vec3(0.0f));
    EXPECT_FALSE(f.loading->activeSelf());
    EXPECT_LT(f.timer->timeRemaining, before);
    // Event 0 is the level's start. Leaving this way reports no finished game.
    EXPECT_TRUE(f.analytics().since(1).empty());
}

// A level that cannot start is reported once and the main menu stays as it was.
TEST(LevelFlow, UnstartableLevelLogsOnceAndStartsNothing) {
    // The labels cover text that does not parse, the first number past the last definition, which
    // is 10, and a number below zero.
    const struct {
        const char* what;
        std::string label;
        const char* message;
    } cases[] = {
        {"not a number", "five", "main-menu level label \"five\" is not a decimal integer"},
        {"no definition", "11", "no level definition for level 11"},
        {"negative", "-2", "no level definition for level -2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlowFixture f;
        // The first frame writes the labels from the store, so they are overwritten after it and
        // not before.
        f.world.frame(kFrame);
        f.menuLabel->text = c.label;
        f.levelLabel->text = c.label;
        const size_t cursor = f.world.log().cursor();
        f.ui->HideMainMenu();
        const auto lines = f.world.log().since(cursor);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_TRUE(f.mainMenu->activeSelf());
        EXPECT_FALSE(f.loading->activeSelf());
        EXPECT_FALSE(f.wall->activeSelf());
        EXPECT_TRUE(f.analytics().since(0).empty());
        EXPECT_EQ(f.world.scene().findAllWithTag("Number").size(), 0u);
        // No pieces were spawned, and an empty heap must not be taken for a win in the frames that
        // follow.
        f.world.run(1.0f);
        EXPECT_FALSE(f.cleared->activeSelf());
    }
}

TEST(LevelFlow, PausePanelHoldsTheClock) {
    FlowFixture f;
    f.startLevel(2);
    f.world.run(1.0f);
    f.ui->ShowPauseMenu();
    // Gives the panel time to open before the clock is read, so the second that follows measures a
    // clock that is fully held.
    f.world.run(0.5f);
    const float paused = f.timer->timeRemaining;
    f.world.run(1.0f);
    EXPECT_EQ(f.timer->timeRemaining, paused);
    f.ui->HidePauseMenu();  // held until the panel has popped out
    // Long enough for the panel to close and for the clock to count down again afterwards.
    f.world.run(1.0f);
    EXPECT_FALSE(f.pauseMenu->activeSelf());
    EXPECT_FALSE(f.mainMenu->activeSelf());
    EXPECT_LT(f.timer->timeRemaining, paused);
}

TEST(LevelFlow, TimesUpButtonsBuyTimeOnlyWithCoinsAndGiveUpKeepsTheLevel) {
    // One coin below the price and exactly the price. With 99 the cover shows, nothing is taken
    // and the clock stays at zero; with 100 all coins go and the clock holds 30 s.
    for (int coins : {99, 100}) {
        SCOPED_TRACE(coins);
        FlowFixture f;
        f.world.store().setInt("Coin", coins);
        f.settings->perLevelOptions[2].timer = 0.5f;
        f.startLevel(2);
        f.world.run(1.0f);
        ASSERT_TRUE(f.timesUp->activeSelf());
        EXPECT_EQ(f.cover->activeSelf(), coins < 100);
        f.ui->TimesUpAddTime();
        EXPECT_EQ(f.world.store().getInt("Coin"), coins < 100 ? 99 : 0);
        EXPECT_EQ(f.timer->timeRemaining, coins < 100 ? 0.0f : 30.0f);
    }
    FlowFixture f;
    f.startLevel(6);
    // Called while the level is still running, with no need for the times-up panel to be open. The
    // pieces go at the end of the next frame.
    f.ui->TimesUpGiveUp();
    f.world.frame(kFrame);
    EXPECT_EQ(f.root->childCount(), 0u);
    EXPECT_TRUE(f.mainMenu->activeSelf());
    EXPECT_EQ(f.world.store().getInt("Level"), 6);
    // Skips the start event. The loss is reported with score 0, and the stored level stays at 6 so
    // that it can be tried again.
    EXPECT_EQ(f.analytics().since(1), std::vector<AnalyticsEvent>{finished(false, 0, "6")});
}

// Giving up leaves the times-up panel to the next level's clock, but the first tutorial level
// runs none: the panel stood over it, and giving up again only led back to it.
TEST(LevelFlow, TheTimesUpPanelLeftByGivingUpDoesNotStayOverTheNextLevel) {
    // The three ways a next level treats the clock: level 0 runs none, level 1 sets its own, and
    // level 3 fills it only when it is empty.
    for (int next : {0, 1, 3}) {
        SCOPED_TRACE(next);
        FlowFixture f;
        f.settings->perLevelOptions[2].timer = 0.5f;
        f.settings->perLevelOptions[3].timer = 60.0f;  // what level 3 gets on a clock with none
        f.startLevel(2);
        f.world.run(1.0f);
        ASSERT_TRUE(f.timesUp->activeSelf());
        f.ui->TimesUpGiveUp();
        // The frames between giving up and starting let the flow settle on the main menu, where
        // the leftover panel would still be standing.
        f.world.run(1.0f);
        f.startLevel(next);
        f.world.run(1.0f);
        EXPECT_FALSE(f.timesUp->activeSelf());
        EXPECT_FALSE(f.blackness->activeSelf());
    }
}

TEST(LevelFlow, ProgressKeysSurviveARestart) {
    // A folder of its own: under node every process has the same pid.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tenheap-flow-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path folder = tmpl;
    {
        Log log;
        // The fixture lives in this scope alone, so its store is closed before the second one
        // opens the folder. The log is declared first and therefore outlives the store that was
        // opened with it.
        FlowFixture f(std::make_unique<SettingsStore>(SettingsStore::open(folder, log)));
        // With a store held only in memory there would be nothing to restart from, so the test
        // stops here instead of failing on the values later.
        ASSERT_TRUE(f.world.store().persistent());
        f.world.store().setInt("Coin", 40);
        f.world.store().setInt("Freeze", 2);
        f.world.store().setInt("Magnet", 1);
        f.startLevel(4);
        f.world.frame(kFrame);
        f.rewards->setDiamondsEarned(3);
        f.removeAllPieces();
        f.world.run(0.2f);
        // Banks the 3 diamonds onto an empty balance and moves the stored level from 4 to 5, the
        // two values that the second start has to show besides those set by hand.
        f.ui->LevelClearedNext();
    }
    Log log;
    FlowFixture f(std::make_unique<SettingsStore>(SettingsStore::open(folder, log)));
    f.world.frame(kFrame);
    EXPECT_EQ(f.menuLabel->text, "5");
    const std::pair<const char*, int> expected[] = {
        {"Level", 5}, {"Coin", 40}, {"Diamond", 3}, {"Freeze", 2}, {"Magnet", 1}};
    for (const auto& [key, value] : expected) EXPECT_EQ(f.world.store().getInt(key), value) << key;
    std::filesystem::remove_all(folder);
}

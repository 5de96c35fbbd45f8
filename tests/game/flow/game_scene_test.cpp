// The authored game scene: it starts at the main menu, every button reaches an operation, every
// level that can be reached has a definition, and a level starts from it.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "game/level/timer.h"
#include "game/slots/slot_manager.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

using namespace th;

namespace {

// Loads the shipped game.json into a new world for each test or case and checks it both as data
// and in play. The data tests walk buttons and level definitions without running a frame. The
// others put progress into the store, run a frame so that the menu shows it, press buttons by
// operation name and then look at panels, labels and pieces. Time moves only when a test calls
// frame or run, so the waits between steps are part of what is checked.
constexpr float kFrame = 1.0f / 60;

struct GameScene {
    World world;
    UIManager* ui = nullptr;
    LevelSettings* levels = nullptr;

    GameScene() {
        registerGameTypes(world);
        const bool loaded =
            loadScene(world, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json");
        EXPECT_TRUE(loaded) << (world.log().since(0).empty() ? "" : world.log().since(0).back());
        auto flows = world.scene().componentsOfType(UIManager::Type());
        auto roots = world.scene().componentsOfType(LevelSettings::Type());
        if (flows.size() == 1) ui = static_cast<UIManager*>(flows[0]);
        if (roots.size() == 1) levels = static_cast<LevelSettings*>(roots[0]);
    }

    // Plays `level` from the main menu; the heap has dropped when it returns.
    void play(int level) {
        world.store().setInt("Level", level);
        world.frame(kFrame);
        EXPECT_TRUE(click("HideMainMenu"));
        world.run(1.1f);
    }
    SlotManager* slots() {
        const auto found = world.scene().componentsOfType(SlotManager::Type());
        return found.size() == 1 ? static_cast<SlotManager*>(found[0]) : nullptr;
    }
    void removeAllPieces() {
        for (const ObjectRef& piece : world.scene().findAllWithTag("Number"))
            world.scene().destroy(piece);
    }

    // Presses the first active button with this operation and returns its answer; a refusal ends
    // the search and does not move on to another button. The call goes straight to the button,
    // past pointer and hit testing, so a panel lying over it does not stop the press.
    bool click(const std::string& operation) {
        for (Component* c : world.scene().componentsOfType(Button::Type()))
            if (static_cast<Button*>(c)->operation == operation && c->object().activeInHierarchy())
                return static_cast<Button*>(c)->click();
        return false;
    }
};

}  // namespace

// A save may hold what the game never writes (by hand with valid row checks, or the driver's store
// set): the menu shows the nearest level there is and PLAY starts it; a negative count shows as 0
// and stays stored. Each is one warning, however many frames read it.
TEST(GameScene, StoredValuesOutOfRangeShowInRangeWithOneWarningEach) {
    const struct { int level, shown; } cases[] = {{5000, 100}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        GameScene g;
        ASSERT_TRUE(g.ui);
        g.world.store().setInt("Level", c.level);
        g.world.store().setInt("Magnet", -5);
        g.world.run(0.5f);
        EXPECT_EQ(g.ui->mainMenuLevelText->text, std::to_string(c.shown));
        EXPECT_EQ(g.world.store().getInt("Level"), c.shown);
        EXPECT_EQ(g.world.store().getInt("Magnet"), -5);
        ASSERT_EQ(g.world.log().warningCount(), 2u);
        EXPECT_EQ(g.world.log().warnings()[0].banner, "Saved level " + std::to_string(c.level) +
                                                          " does not exist: level " +
                                                          std::to_string(c.shown));
        EXPECT_EQ(g.world.log().warnings()[1].banner, "Saved Magnet was -5: shown as 0");
        ASSERT_TRUE(g.click("HideMainMenu"));
        g.world.run(1.5f);
        EXPECT_FALSE(g.world.scene().findAllWithTag("Number").empty()) << "the level started";
        for (Component* m : g.world.scene().componentsOfType(Text::Type()))
            EXPECT_NE(static_cast<Text*>(m)->text, "-5") << m->object().path();
        EXPECT_EQ(g.world.log().warningCount(), 2u);
    }
}

TEST(GameScene, StartsAtTheMainMenuOfLevelZero) {
    GameScene g;
    ASSERT_TRUE(g.ui && g.levels);
    g.world.run(0.5f);
    EXPECT_TRUE(g.ui->mainMenu->activeInHierarchy());
    EXPECT_FALSE(g.ui->loadingMenu->activeInHierarchy());
    EXPECT_FALSE(g.ui->pauseMenu->activeInHierarchy());
    EXPECT_FALSE(g.ui->timer->activeInHierarchy());
    EXPECT_EQ(g.ui->mainMenuLevelText->text, "0");
    EXPECT_EQ(g.world.scene().findAllWithTag("Number").size(), 0u);
    // No authoring complaint of the flow, the level root or the clock.
    for (const std::string& line : g.world.log().since(0))
        EXPECT_EQ(line.find("UIManager"), std::string::npos) << line;
}

TEST(GameScene, EveryButtonCallsAnOperationOfItsTarget) {
    GameScene g;
    const auto buttons = g.world.scene().componentsOfType(Button::Type());
    EXPECT_GE(buttons.size(), 14u);
    for (Component* c : buttons) {
        const auto* b = static_cast<Button*>(c);
        const Component* target = b->target.get();
        // Must be fatal: the next check dereferences the target.
        ASSERT_NE(target, nullptr) << c->object().path();
        EXPECT_NE(target->type().findOperation(b->operation), nullptr)
            << c->object().path() << " calls " << b->operation;
    }
}

TEST(GameScene, EveryReachableLevelHasAStartableDefinition) {
    GameScene g;
    ASSERT_TRUE(g.levels);
    // Level numbers index the list directly and 0 counts, so the size is the last level plus one.
    // Being fatal, it also keeps the loop below inside the list.
    ASSERT_EQ(g.levels->levelCount(), UIManager::kLastLevel + 1);
    for (int level = 0; level <= UIManager::kLastLevel; ++level) {
        const auto& def = g.levels->perLevelOptions[level];
        // These two levels take their pieces from the tutorial sets, so their definitions have to
        // stay empty.
        if (level == 0 || level == 3) {
            EXPECT_TRUE(def.modelGroups.empty()) << level;
            continue;
        }
        EXPECT_EQ(g.levels->levelProblem(level), "");
        EXPECT_FALSE(def.modelGroups.empty()) << level;
        // Below 30 s the times-up panel left open by giving up would stay over the new level.
        EXPECT_GE(def.timer, Timer::kLowTime) << level;
    }
}

TEST(GameScene, PlayStartsTheLevelShownAndTheTutorialsTheirSets) {
    // Level 0 is the one case that runs without a clock. Level 3 is a tutorial set too but is
    // timed, and 1 and 57 start from ordinary definitions.
    const struct {
        int level;
        bool clockShown;
    } cases[] = {{0, false}, {1, true}, {3, true}, {57, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        GameScene g;
        g.world.store().setInt("Level", c.level);
        g.world.frame(kFrame);
        ASSERT_TRUE(g.click("HideMainMenu"));
        EXPECT_FALSE(g.ui->mainMenu->activeInHierarchy());
        EXPECT_EQ(g.ui->timer->activeInHierarchy(), c.clockShown);
        EXPECT_GT(g.world.scene().findAllWithTag("Number").size(), 0u);
        for (const ObjectRef& piece : g.world.scene().findAllWithTag("Number")) {
            // Climbs until it meets the level root or runs out of parents; in the second case `up`
            // ends as null and the check fails.
            ObjectRef up = piece->parent();
            while (up && !(up == g.levels->objectRef())) up = up->parent();
            EXPECT_TRUE(up) << piece->path() << " is not under the level root";
        }
        // Long enough for the loading cover to go. The cleared panel must still be closed then, as
        // the pieces are on the board.
        g.world.run(1.1f);
        EXPECT_FALSE(g.ui->loadingMenu->activeInHierarchy());
        EXPECT_FALSE(g.ui->levelClearedMenu->activeInHierarchy());
    }
}

// The panel banks the in-level counter, so "next" must wait for the last merge's diamonds: a
// player who pressed on at once lost those still in the air.
TEST(GameScene, LevelClearedNextWaitsForTheDiamondsStillFlying) {
    GameScene g;
    g.play(1);
    ASSERT_TRUE(g.slots());
    g.slots()->SendDiamonds(30);
    g.removeAllPieces();
    g.world.run(g.ui->levelClearedDelay + 0.3f);
    ASSERT_TRUE(g.ui->levelClearedMenu->activeInHierarchy());
    ASSERT_TRUE(g.ui->levelClearedNextButton);
    const Button* next = g.ui->levelClearedNextButton->get<Button>();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->interactable) << "diamonds are on their way";
    EXPECT_FALSE(g.click("LevelClearedNext"));

    for (int frames = 0; !next->interactable && frames < 600; ++frames) g.world.frame(kFrame);
    EXPECT_TRUE(next->interactable);
    const int won = 30 + g.levels->perLevelOptions[1].clearBonus;
    EXPECT_EQ(g.ui->levelClearedDiamondText->text, std::to_string(won));
    ASSERT_TRUE(g.click("LevelClearedNext"));
    EXPECT_EQ(g.world.store().getInt("Diamond", 0), won);
}

// In the shipped scene a clear reaches the meta-game: stars on the panel, the records, and the
// day's goals (their panel shows the three of the day).
TEST(GameScene, AClearEarnsStarsAndRecords) {
    GameScene g;
    g.play(1);
    g.removeAllPieces();
    g.world.run(g.ui->levelClearedDelay + 0.5f);
    ASSERT_TRUE(g.ui->levelClearedMenu->activeInHierarchy());
    EXPECT_EQ(g.world.store().getInt("Stars.1"), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(g.world.scene()
                        .findByPath("Canvas/LevelCleared/Star" + std::to_string(i) + "/Earned")
                        ->activeSelf());
    EXPECT_EQ(g.world.store().getInt("Record.Highest.Score"), 1);
    EXPECT_EQ(g.world.store().getInt("Record.Highest.Date"), 20270101);
    // The panel says how long the clear took, and that it is the level's first best.
    const Scene& s = g.world.scene();
    EXPECT_TRUE(s.findByPath("Canvas/LevelCleared/Time")->activeSelf());
    EXPECT_EQ(s.findByPath("Canvas/LevelCleared/Time/Value")->get<Text>()->text,
              std::to_string(g.world.store().getInt("Record.Fastest.1.Score") / 10) + "." +
                  std::to_string(g.world.store().getInt("Record.Fastest.1.Score") % 10) + " s");
    EXPECT_TRUE(s.findByPath("Canvas/LevelCleared/Time/NewBest")->activeSelf());
    EXPECT_FALSE(s.findByPath("Canvas/LevelCleared/Time/Best")->activeSelf());
    for (int i = 1; i <= 3; ++i) {
        const ObjectRef goal = g.world.scene().findByPath("Canvas/DailyChallenges/Panel/Goal" +
                                                          std::to_string(i) + "/Goal");
        ASSERT_TRUE(goal);
        EXPECT_FALSE(goal->get<Text>()->text.empty()) << "goal " << i;
    }
}

// A panel opened on the main menu takes every press: with the settings panel open, the menu's
// challenges button opened its panel under it.
TEST(GameScene, APanelOpenOnTheMainMenuKeepsTheMenuButtonsOutOfReach) {
    for (const char* open : {"ShowSettings", "ShowChallenges", "ShowLeaderBoard"}) {
        SCOPED_TRACE(open);
        GameScene g;
        g.world.frame(kFrame);
        // Collected before the panel opens, while the menu's active buttons are the ones a player
        // could press.
        std::vector<ObjectRef> menuButtons;
        for (Component* c : g.world.scene().componentsOfType(Button::Type())) {
            ObjectRef up = c->object().ref();
            while (up && !(up == g.ui->mainMenu)) up = up->parent();
            if (up && c->object().activeInHierarchy()) menuButtons.push_back(c->object().ref());
        }
        ASSERT_GE(menuButtons.size(), 6u);
        ASSERT_TRUE(g.click(open));
        g.world.run(0.5f);
        const UiHitTester hits(g.world);
        for (const ObjectRef& button : menuButtons) {
            const ScreenRect r = screenRectOf(*button, g.world.screenSize());
            // Tests the middle of the button: corners (100, 200) and (300, 260) give (200, 230).
            // Whatever else is hit there, or nothing, is accepted.
            const ObjectRef hit = hits.hitTest((r.min + r.max) * 0.5f);
            EXPECT_FALSE(hit == button) << button->path() << " can still be pressed";
        }
    }
}

// The chest meter's count says what it runs up to, and that is what fills the chest.
TEST(GameScene, TheChestMeterNamesTheDiamondsThatOpenTheChest) {
    GameScene g;
    g.world.frame(kFrame);
    const ObjectRef goal = g.world.scene().findByPath("Canvas/MainMenu/ChestMeter/Count/Goal");
    ASSERT_TRUE(goal && goal->get<Text>());
    const std::string text = goal->get<Text>()->text;
    const Slider* meter = g.ui->chestSlider->get<Slider>();
    ASSERT_TRUE(meter);
    // The cast to int drops the decimals: to_string of a float 250 would give "250.000000", which
    // the caption would not contain.
    EXPECT_NE(text.find(std::to_string(static_cast<int>(meter->maxValue))), std::string::npos)
        << text;
    EXPECT_TRUE(goal->activeInHierarchy());
    // Exactly the maximum, to show that reaching it is enough and it need not be passed.
    g.world.store().setInt("Diamond", static_cast<int>(meter->maxValue));
    g.world.frame(kFrame);
    EXPECT_FALSE(goal->activeInHierarchy()) << "the full chest's caption takes the row";
}

// The clear is stored the moment it is won, with the diamonds still flying to the counter; the
// panel opens once the last merge has been seen, after the celebration; NEXT reports the clear
// once and stores nothing twice.
TEST(GameScene, AClearIsBankedWhenWonAndThePanelOpensAfterTheCelebration) {
    GameScene g;
    g.world.store().setInt("Diamond", 4);
    g.play(1);
    ASSERT_TRUE(g.slots());
    g.slots()->SendDiamonds(3);
    auto& haptics = static_cast<RecordingHaptics&>(g.world.haptics());
    const size_t felt = haptics.cursor();
    g.removeAllPieces();
    g.world.run(0.1f);

    EXPECT_EQ(g.world.store().getInt("Level", 0), 2);
    const int bonus = g.levels->perLevelOptions[1].clearBonus;
    EXPECT_EQ(g.world.store().getInt("Diamond", 0), 7 + bonus)
        << "the three on their way count, and the level's bonus";
    EXPECT_EQ(g.ui->levelText->text, "1") << "the level just cleared, until NEXT";
    EXPECT_FALSE(g.ui->levelClearedMenu->activeInHierarchy()) << "the last merge is seen first";
    bool confetti = false;
    for (const ObjectRef& child : g.levels->object().children())
        confetti = confetti || child->name() == "Confetti";
    EXPECT_TRUE(confetti);
    EXPECT_EQ(haptics.since(felt), std::vector<HapticType>{HapticType::Success});

    g.world.run(g.ui->levelClearedDelay + 1.0f);
    ASSERT_TRUE(g.ui->levelClearedMenu->activeInHierarchy());
    auto& analytics = static_cast<RecordingAnalytics&>(g.world.analytics());
    const size_t events = analytics.cursor();
    ASSERT_TRUE(g.click("LevelClearedNext"));
    EXPECT_EQ(analytics.since(events),
              (std::vector<AnalyticsEvent>{{"game_finished", "1", true, 7 + bonus}}));
    EXPECT_EQ(g.world.store().getInt("Level", 0), 2);
    EXPECT_EQ(g.world.store().getInt("Diamond", 0), 7 + bonus);
    g.world.frame(kFrame);
    EXPECT_EQ(g.ui->mainMenuLevelText->text, "2");
}

// The magnet's show takes every press for five seconds: the clock waits with the player.
TEST(GameScene, TheClockStandsStillWhileAMagnetIsOnScreen) {
    GameScene g;
    g.world.store().setInt("Magnet", 1);
    g.play(15);  // three groups: the magnet takes one, the level goes on
    g.world.run(0.9f);
    const Timer* clock = g.ui->timer->get<Timer>();
    const float before = clock->timeRemaining;
    g.world.run(1.0f);
    EXPECT_LT(clock->timeRemaining, before - 0.9f) << "the clock runs in play";

    ASSERT_TRUE(g.click("UseMagnet"));
    const float atPress = clock->timeRemaining;
    g.world.run(4.9f);
    EXPECT_NEAR(clock->timeRemaining, atPress, 0.05f);
    g.world.run(1.1f);
    EXPECT_EQ(g.world.store().getInt("Magnet", 0), 0);
    EXPECT_LT(clock->timeRemaining, atPress - 0.8f) << "and runs again once the magnet has gone";
}

// The pause panel opened between the win and its panel, and the level left for the main menu: the
// clear stays stored, is reported once, and the menu shows the next level.
TEST(GameScene, AClearLeftThroughThePausePanelBeforeItsPanelIsKept) {
    GameScene g;
    g.play(1);
    g.removeAllPieces();
    g.world.run(0.2f);
    ASSERT_TRUE(g.click("ShowPauseMenu"));
    g.world.run(0.5f);
    auto& analytics = static_cast<RecordingAnalytics&>(g.world.analytics());
    const size_t events = analytics.cursor();
    ASSERT_TRUE(g.click("ShowMainMenu"));
    g.world.run(g.ui->levelClearedDelay + 1.5f);
    EXPECT_EQ(analytics.since(events),
              (std::vector<AnalyticsEvent>{
                  {"game_finished", "1", true, g.levels->perLevelOptions[1].clearBonus}}));
    EXPECT_FALSE(g.ui->levelClearedMenu->activeInHierarchy());
    EXPECT_EQ(g.world.store().getInt("Level", 0), 2);
    EXPECT_EQ(g.ui->mainMenuLevelText->text, "2");
}

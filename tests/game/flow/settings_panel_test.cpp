// The settings panel in the authored game scene, with a store on disk so that a second world is
// the next start of the game.
#include "game/flow/settings_panel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "game/flow/ui_manager.h"
#include "game/panels/toggle_switch.h"
#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60;

// A started game on a given save folder. Building a second one on the same folder stands for the
// next start, so the first has to be destroyed before that.
struct Game {
    World world;
    SettingsPanel* settings = nullptr;
    UIManager* ui = nullptr;

    // The store goes in before the scene loads and before the first frame, so the panel starts
    // from the saved settings. The closing 0.2 s of frames let it apply them, and callers can
    // check switches and sound state straight after construction.
    explicit Game(const fs::path& saves) {
        world.setStore(std::make_unique<SettingsStore>(SettingsStore::open(saves, world.log())));
        registerGameTypes(world.types());
        EXPECT_TRUE(loadScene(world, fs::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json"));
        // With no such component in the scene the pointer stays null, which the first test asserts
        // before using it. A failed load is recorded by EXPECT_TRUE and construction goes on,
        // since a constructor cannot hold a fatal assertion.
        for (Component* c : world.scene().componentsOfType(SettingsPanel::Type()))
            settings = static_cast<SettingsPanel*>(c);
        for (Component* c : world.scene().componentsOfType(UIManager::Type()))
            ui = static_cast<UIManager*>(c);
        world.run(0.2f, kFrame);
    }
    // Presses the first button with this operation whose object is active in the hierarchy, so a
    // button on a closed panel does not count. It calls the button directly, without pointer or
    // hit testing. False means that no active button was found or that the button's own click
    // returned false.
    bool click(const std::string& operation) {
        for (Component* c : world.scene().componentsOfType(Button::Type()))
            if (static_cast<Button*>(c)->operation == operation && c->object().activeInHierarchy())
                return static_cast<Button*>(c)->click();
        return false;
    }
    RecordingSounds& sounds() { return static_cast<RecordingSounds&>(world.sounds()); }
    bool panelOpen() { return settings->panel->activeInHierarchy(); }
};

class SettingsPanelTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the six X characters inside the string's own buffer, so the folder name is
    // taken from the string after the call. A fresh folder keeps one test's saves out of the next.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tenheap-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    // The games and stores are locals of the test bodies, so they are gone by the time their
    // folder is deleted.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(SettingsPanelTest, ChangesApplyAtOnceAndAtTheNextStartWithoutTouchingProgress) {
    {
        // The inner scope ends this game before the second one opens the same folder.
        Game g(dir);
        ASSERT_TRUE(g.settings && g.ui);
        EXPECT_TRUE(g.world.sounds().enabled());
        EXPECT_TRUE(g.world.music().enabled());
        EXPECT_EQ(g.world.music().audible(), Music::Menu);
        EXPECT_TRUE(g.world.haptics().enabled());
        EXPECT_EQ(g.world.frameRate().targetFrameRate, 60);
        EXPECT_TRUE(g.settings->musicSwitch->on());
        g.world.store().setInt("Level", 7);
        g.world.store().setInt("Coin", 250);

        ASSERT_TRUE(g.click("ShowSettings")) << "from the main menu";
        g.world.run(0.5f, kFrame);
        EXPECT_TRUE(g.panelOpen());
        // Taken after the panel has opened, so the sound of the button that opened it is not
        // counted.
        const size_t cursor = g.sounds().cursor();
        // The sound toggle comes first on purpose: its press is still heard, while the later
        // toggles and the closing button must add nothing to the recording.
        ASSERT_TRUE(g.click("ToggleSound"));
        ASSERT_TRUE(g.click("ToggleHaptics"));
        ASSERT_TRUE(g.click("ToggleFrameRate"));
        EXPECT_FALSE(g.world.sounds().enabled());
        EXPECT_TRUE(g.world.music().enabled()) << "the effects switch leaves the music on";
        EXPECT_FALSE(g.world.haptics().enabled());
        EXPECT_EQ(g.world.frameRate().targetFrameRate, 30);
        EXPECT_FALSE(g.settings->soundSwitch->on());
        EXPECT_TRUE(g.settings->musicSwitch->on());
        EXPECT_EQ(g.settings->frameRateLabel->text, "FRAME RATE: 30");
        ASSERT_TRUE(g.click("ToggleMusic"));
        EXPECT_FALSE(g.world.music().enabled());
        EXPECT_EQ(g.world.music().audible(), Music::None);
        EXPECT_FALSE(g.settings->musicSwitch->on());
        ASSERT_TRUE(g.click("HideSettings"));
        // Closing takes some frames, so the panel's state is read after half a second.
        g.world.run(0.5f, kFrame);
        EXPECT_FALSE(g.panelOpen());
        EXPECT_EQ(g.sounds().since(cursor), std::vector<Sound>{Sound::Press})
            << "the press of the sound toggle only";
    }

    // Everything checked on this game before its first click can only come from the folder, since
    // nothing is set on it by hand.
    Game next(dir);
    EXPECT_FALSE(next.world.sounds().enabled());
    EXPECT_FALSE(next.world.music().enabled());
    EXPECT_FALSE(next.world.haptics().enabled());
    EXPECT_EQ(next.world.frameRate().targetFrameRate, 30) << "after the scene's TargetFPS";
    EXPECT_FALSE(next.settings->hapticsSwitch->on());
    EXPECT_FALSE(next.settings->musicSwitch->on());
    const size_t cursor = next.sounds().cursor();
    ASSERT_TRUE(next.click("HideMainMenu"));
    next.world.run(2.0f, kFrame);
    // The two seconds cover the start of a level, so this also catches a sound played by the level
    // flow and not just by a button.
    EXPECT_TRUE(next.sounds().since(cursor).empty()) << "silent after a restart";
    // The track is what the game has chosen and audible is what can be heard. Switching music off
    // must leave the choice in place, so that switching it on again has something to play.
    EXPECT_EQ(next.world.music().track(), Music::Level) << "chosen, though not heard";
    EXPECT_EQ(next.world.music().audible(), Music::None);

    // Reached from the pause panel too; the progress keys are as they were.
    ASSERT_TRUE(next.click("ShowPauseMenu"));
    next.world.run(0.5f, kFrame);
    ASSERT_TRUE(next.click("ShowSettings"));
    next.world.run(0.5f, kFrame);
    EXPECT_TRUE(next.panelOpen());
    EXPECT_EQ(next.world.store().getInt("Level"), 7);
    EXPECT_EQ(next.world.store().getInt("Coin"), 250);
    // Guards the store against stray keys: whatever is not a known progress key must begin with
    // "Setting". The rfind call with position 0 is a starts-with test.
    for (const auto& [key, value] : next.world.store().all())
        EXPECT_TRUE(key == "Level" || key == "Coin" || key == "Diamond" || key == "Freeze" ||
                    key == "Magnet" || key.rfind("Setting", 0) == 0)
            << key;
}

// A save from before there was a music switch: a player who muted the sound hears no music.
TEST_F(SettingsPanelTest, MusicFollowsTheOldSoundSettingUntilItIsSetItself) {
    // The folder is removed at the start of both rounds, so the music key cannot be left over from
    // the round before. This relies on the store opening on a folder that does not exist yet.
    for (const int sound : {0, 1}) {
        fs::remove_all(dir);
        {
            Log log;
            SettingsStore store = SettingsStore::open(dir, log);
            // Only the sound key is written, which is what a save without a music setting looks
            // like. The store closes with its scope before the game opens the folder.
            store.setInt(SettingsPanel::kSoundKey, sound);
        }
        Game g(dir);
        EXPECT_EQ(g.world.music().enabled(), sound == 1) << sound;
        // The music state is derived at start and not saved, so it goes on following the sound key
        // until the player uses the music switch.
        EXPECT_FALSE(g.world.store().hasKey(SettingsPanel::kMusicKey)) << "nothing written";
    }
}

// A toggle asked for before the first frame (a driver's call) starts from what is stored.
TEST_F(SettingsPanelTest, ATogglePressedBeforeTheFirstFrameChangesTheStoredSetting) {
    {
        Log log;
        SettingsStore store = SettingsStore::open(dir, log);
        store.setInt(SettingsPanel::kSoundKey, 0);
    }
    // Built by hand because the constructor of Game already runs frames, and the toggle here has
    // to come before the first one.
    World world;
    world.setStore(std::make_unique<SettingsStore>(SettingsStore::open(dir, world.log())));
    registerGameTypes(world.types());
    ASSERT_TRUE(loadScene(world, fs::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json"));
    auto panels = world.scene().componentsOfType(SettingsPanel::Type());
    ASSERT_EQ(panels.size(), 1u);
    auto* settings = static_cast<SettingsPanel*>(panels[0]);
    // Called on the component itself, with 0 stored. Flipping the stored value gives 1, whereas
    // flipping an assumed default of on would give 0 and fail the checks below.
    settings->ToggleSound();
    // The first frames come after the toggle and must not put the old setting back.
    world.run(0.2f, kFrame);
    EXPECT_TRUE(settings->soundOn());
    EXPECT_TRUE(world.sounds().enabled());
    EXPECT_EQ(world.store().getInt(SettingsPanel::kSoundKey), 1);
}

TEST_F(SettingsPanelTest, BadStoredValuesAreNamedAndLeftAlone) {
    {
        Log log;
        SettingsStore store = SettingsStore::open(dir, log);
        // Neither number is an accepted value: the sound key takes 0 or 1 and the frame rate key
        // 30 or 60.
        store.setInt(SettingsPanel::kSoundKey, 7);
        store.setInt(SettingsPanel::kFrameRateKey, 45);
    }
    Game g(dir);
    EXPECT_TRUE(g.world.sounds().enabled());
    EXPECT_EQ(g.world.frameRate().targetFrameRate, 60);
    EXPECT_TRUE(
        g.world.log().contains("settings: the stored SettingSound is 7; expected 0 or 1, using 1"));
    EXPECT_TRUE(g.world.log().contains(
        "settings: the stored SettingFrameRate is 45; expected 30 or 60, using 60"));
    // The fallback is used in memory alone. Writing it back would lose what the save really held.
    EXPECT_EQ(g.world.store().getInt(SettingsPanel::kSoundKey), 7);
    EXPECT_EQ(g.world.store().getInt(SettingsPanel::kFrameRateKey), 45);
}

}  // namespace
}  // namespace th

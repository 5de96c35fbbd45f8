// The level flow with every panel, label and helper object it references, made in code. The slot
// objects are disabled so that only the flow and the clock run.
#pragma once

#include <string>
#include <vector>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "game/level/timer.h"
#include "game/panels/on_enable_disable_scale.h"
#include "game/pieces/number.h"
#include "game/rewards/diamond_manager.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th::testing {

// Tests step the world by hand. The constructor runs no frame, so the first one finds the
// references set, and a derived fixture such as ChestFixture can still add or replace some in its
// own constructor.
struct FlowFixture {
    static constexpr float kFrame = 1.0f / 60;

    // Declared first, so it is destroyed last, after the ObjectRef members below.
    World world;
    // The raw pointers are borrowed from components added to scene objects; the fixture never
    // deletes them.
    UIManager* ui = nullptr;
    Timer* timer = nullptr;
    LevelSettings* settings = nullptr;
    SlotManager* slots = nullptr;
    DiamondManager* rewards = nullptr;  // only counts the level's diamonds here
    Slot* slot1 = nullptr;
    ObjectRef root, mainMenu, pauseMenu, loading, blackness, cleared, wall, cover, timesUp;
    Text *levelLabel = nullptr, *menuLabel = nullptr, *clearedDiamonds = nullptr,
         *diamonds = nullptr;

    explicit FlowFixture(std::unique_ptr<SettingsStore> store = nullptr) {
        // Swapped in before the fixture adds a component, so none of them can have read the
        // default store.
        if (store) world.setStore(std::move(store));
        registerGameTypes(world.types());
        Scene& s = world.scene();
        auto label = [&](const char* name) { return &s.create(name)->add<Text>(); };
        root = s.create("LevelRoot");
        settings = &root->add<LevelSettings>();
        // Off until a level starts, as in the game scene.
        ObjectRef clock = s.create("Clock");
        timer = &clock->add<Timer>();
        clock->setActive(false);
        levelLabel = label("LevelText");
        menuLabel = label("MainMenuLevelText");
        clearedDiamonds = label("ClearedDiamonds");
        diamonds = label("Diamonds");
        diamonds->text = "0";
        mainMenu = s.create("MainMenu");
        pauseMenu = panel("PauseMenu");
        cleared = panel("LevelCleared");
        timesUp = panel("TimesUp");
        loading = s.create("Loading");
        loading->setActive(false);
        blackness = s.create("Blackness");
        blackness->setActive(false);
        wall = s.create("BlockerWall");
        wall->setActive(false);
        // Left active, unlike the loading, blackness and wall objects above. The timer and the
        // UIManager share this one object, so either can change what the other sees.
        cover = s.create("AddTimeCover");
        ObjectRef ring = s.create("LevelRing");
        ring->add<Slider>().maxValue = 100;

        ObjectRef area = s.create("SlotArea");
        slots = &area->add<SlotManager>();
        ObjectRef slotObjects[3];
        for (int i = 0; i < 3; ++i) {
            slotObjects[i] = s.create("Slot" + std::to_string(i + 1));
            slotObjects[i]->add<Slot>().setEnabled(false);
        }
        slots->slot1 = slotObjects[0];
        slots->slot2 = slotObjects[1];
        slots->slot3 = slotObjects[2];
        slots->setEnabled(false);
        // Only the component is disabled; tests can still reach it through this pointer.
        slot1 = slotObjects[0]->get<Slot>();

        timer->levelText = Ref<Text>(levelLabel);
        timer->levelSettings = root;
        timer->timesUpUI = timesUp;
        timer->addTimeButtonDeactivate = cover;
        timer->blackness = blackness;
        settings->timer = clock;
        settings->minXPosition = -2, settings->maxXPosition = 1;
        settings->minZPosition = -2, settings->maxZPosition = 1;

        // The values 9 and 1 add up to ten, as do the 4 and 6 given to level2Objects below.
        ObjectRef tutorial = s.createTemplate("Tutorial");
        piece(s.create("Nine", tutorial), 9);
        piece(s.create("One", tutorial), 1);

        // The trailing underscore keeps this local from hiding the ui member assigned on the next
        // line.
        ObjectRef ui_ = s.create("UI");
        ui = &ui_->add<UIManager>();
        ui->pauseMenu = pauseMenu;
        ui->mainMenu = mainMenu;
        ui->timer = clock;
        ui->circularSlider = ring;
        ui->levelText = Ref<Text>(levelLabel);
        ui->mainMenuLevelText = Ref<Text>(menuLabel);
        ui->levelClearedDiamondText = Ref<Text>(clearedDiamonds);
        ui->diamondText = Ref<Text>(diamonds);
        rewards = &s.create("Rewards")->add<DiamondManager>();
        rewards->diamondText = Ref<Text>(diamonds);
        rewards->setEnabled(false);
        // ChestFixture points this at a manager of its own, held in a member that hides this
        // fixture's rewards.
        ui->diamondManager = rewards->objectRef();
        ui->tutorialObjects = tutorial;
        ui->levelSettings = root;
        ui->levelClearedMenu = cleared;
        ui->slotManager = area;
        ui->bloockerWall = wall;
        ui->loadingMenu = loading;
        ui->addTimeButtonDeactivate = cover;
        ui->blackness = blackness;
        for (int v : {4, 6}) ui->level2Objects.push_back(piece(s.createTemplate("L3"), v));
        // Equal bounds leave a single height, 1, while x and z keep a range from -2 to 1.
        ui->minYPosition = ui->maxYPosition = 1;

        // Levels 0 to 10; 0 and 3 are placeholders.
        settings->perLevelOptions.resize(11);
        // Each defined level has its own time, from 61 s for level 1 to 70 s for level 10, so a
        // clock reading tells which definition was used. Each pass also makes nine new templates
        // through group().
        for (int level = 1; level <= 10; ++level)
            if (level != 3)
                settings->perLevelOptions[level] = {"test", 60.0f + level, {group(1, 1)}};
    }

    // A closed panel that pops in and out in 0.2 s.
    ObjectRef panel(const std::string& name) {
        ObjectRef o = world.scene().create(name);
        auto& pop = o->add<OnEnableDisableScale>();
        pop.scale = Vec3(1.0f);
        pop.scalePop = Vec3(1.1f);
        pop.scaleUpTime = 0.1f;
        o->setActive(false);
        return o;
    }

    // Turns an existing object, live or template, into a piece and hands the same reference back,
    // so calls can be nested. The tag is what pieceCount and removeAllPieces search for.
    ObjectRef piece(ObjectRef o, int value, int modelID = 1) {
        o->setTag("Number");
        auto& n = o->add<Number>();
        n.numberValue = value;
        n.modelID = modelID;
        return o;
    }

    LevelSettings::ModelGroup group(int modelID, int combinations) {
        // Ten entries let the index equal the piece's value: models[4] holds the 4, named P1_4 for
        // modelID 1, and models[0] stays an empty reference.
        std::vector<ObjectRef> models(10);
        for (int v = 1; v <= 9; ++v)
            models[v] = piece(world.scene().createTemplate("P" + std::to_string(modelID) + "_" +
                                                           std::to_string(v)),
                              v, modelID);
        return {"group", combinations, std::move(models)};
    }

    // The casts here are unchecked: they hold only while the world uses its recording
    // implementations.
    RecordingHaptics& haptics() { return static_cast<RecordingHaptics&>(world.haptics()); }
    RecordingAnalytics& analytics() { return static_cast<RecordingAnalytics&>(world.analytics()); }

    // Shows `level` on the main menu (through the store, as a player's progress would) and
    // presses play.
    void startLevel(int level) {
        // The frame between the write and the press lets the menu take in the new level. No frame
        // follows the press, so the caller must step the world to see the level run.
        world.store().setInt("Level", level);
        world.frame(kFrame);
        ui->HideMainMenu();
    }

    size_t pieceCount() { return world.scene().findAllWithTag("Number").size(); }

    void removeAllPieces() {
        // The search runs once, before the loop. Nothing is stepped here, so a test must run
        // frames afterwards for the flow to notice that the level is empty.
        for (const ObjectRef& p : world.scene().findAllWithTag("Number")) world.scene().destroy(p);
    }
};

}  // namespace th::testing

// The panels of the authored game scene as a player meets them: through the pointer and the UI
// hit testing of the window, and through the focus events of the input source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/timer.h"
#include "game/pieces/drag_velocity.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

using namespace th;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Player {
    World world;
    UiHitTester hits{world};
    ScriptedInput input;  // the player's pointer and the system's focus events
    UIManager* ui = nullptr;

    Player() {
        registerGameTypes(world);
        if (!loadScene(world, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json"))
            throw std::runtime_error("game.json does not load");
        world.setPointerBlocker(&hits);
        world.input().setSource(&input);
        ui = static_cast<UIManager*>(world.scene().componentsOfType(UIManager::Type()).at(0));
        world.frame(kFrame);
    }
    ~Player() {
        world.setPointerBlocker(nullptr);
        world.input().setSource(nullptr);
    }

    ObjectRef at(const std::string& path) {
        ObjectRef o = world.scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return o;
    }
    RecordingHaptics& haptics() { return static_cast<RecordingHaptics&>(world.haptics()); }
    Timer& clock() { return *ui->timer->get<Timer>(); }

    void event(InputEvent::Kind kind, Vec2 position = {}) {
        InputEvent e;
        e.kind = kind;
        e.position = position;
        input.at(world.time().time, e);
        world.frame(kFrame);
    }
    // A finger's press and release on the centre of a widget.
    void tap(const std::string& widget) {
        const ScreenRect r = screenRectOf(*at(widget), world.screenSize());
        const Vec2 centre = (r.min + r.max) * 0.5f;
        event(InputEvent::Kind::PointerDown, centre);
        event(InputEvent::Kind::PointerUp, centre);
    }
    // Presses the first piece, carries it toward the slots for half a second and lets it go.
    ObjectRef dragAPiece() {
        ObjectRef piece = world.scene().findWithTag("Number");
        const Collider& c = *piece->get<Collider>();
        const Vec3 grab = Vec3(piece->localToWorld() * Vec4(c.boxes.at(0).center, 1.0f));
        const Vec3 s = world.mainCamera()->worldToScreen(grab, world.screenSize());
        event(InputEvent::Kind::PointerDown, {s.x, s.y});
        event(InputEvent::Kind::PointerMove, {s.x, s.y - 200.0f});
        world.run(0.5f);
        return piece;
    }
    void startLevel(int level) {
        world.store().setInt("Level", level);
        world.frame(kFrame);
        tap("Canvas/MainMenu/PlayButton");
        world.run(1.5f);  // dropped, the loading cover gone
    }
    void runOutOfTime() {
        clock().timeRemaining = 0.1f;
        world.run(0.6f);
    }
};

}  // namespace

// With the times-up panel up, neither the pause button nor a piece behind it can be pressed; the
// add-time button still hears its press below the "not enough coins" cover.
TEST(Panels, TimesUpPanelKeepsThePressFromEverythingBehindIt) {
    Player p;
    p.world.store().setInt("Coin", 99);
    p.startLevel(1);
    ASSERT_FALSE(p.ui->mainMenu->activeInHierarchy());
    p.runOutOfTime();
    ASSERT_TRUE(p.at("Canvas/TimesUp")->activeInHierarchy());
    ASSERT_TRUE(p.at("Canvas/TimesUp/AddTimeCover")->activeInHierarchy());

    p.tap("Canvas/Hud/PauseButton");
    p.world.run(0.5f);
    EXPECT_FALSE(p.ui->pauseMenu->activeInHierarchy());
    const ObjectRef piece = p.dragAPiece();
    EXPECT_FALSE(piece->get<DragVelocity>()->isBeingDragged);
    EXPECT_NE(p.world.pointerTarget()->get<UiRect>(), nullptr) << "a widget took the press";
    p.event(InputEvent::Kind::PointerUp);

    const size_t played = p.haptics().cursor();
    p.tap("Canvas/TimesUp/AddTimeButton");
    EXPECT_EQ(p.haptics().since(played), std::vector<HapticType>{HapticType::Selection});
    EXPECT_EQ(p.world.store().getInt("Coin"), 99);
    EXPECT_EQ(p.clock().timeRemaining, 0.0f);
}

// The pause panel and its overlay hold the press too; with the panel closed the same press
// grabs the piece.
TEST(Panels, PausePanelKeepsThePressFromThePiecesUntilItCloses) {
    Player p;
    p.startLevel(2);
    p.tap("Canvas/Hud/PauseButton");
    p.world.run(0.5f);
    ASSERT_TRUE(p.ui->pauseMenu->activeInHierarchy());
    EXPECT_FALSE(p.dragAPiece()->get<DragVelocity>()->isBeingDragged);
    p.event(InputEvent::Kind::PointerUp);

    p.tap("Canvas/PauseMenu/ResumeButton");
    p.world.run(0.5f);
    ASSERT_FALSE(p.ui->pauseMenu->activeInHierarchy());
    EXPECT_TRUE(p.dragAPiece()->get<DragVelocity>()->isBeingDragged);
}

// Leaving the game (another window takes the focus, or the phone sends it to the background)
// during a level opens the pause panel and stops the clock; not on the main menu, and not over a
// panel that is already open.
TEST(Panels, LosingTheFocusDuringALevelPausesIt) {
    using K = InputEvent::Kind;
    for (K away : {K::FocusLost, K::Background}) {
        SCOPED_TRACE(away == K::FocusLost ? "focus lost" : "background");
        Player p;
        p.event(away);
        p.world.run(0.5f);
        EXPECT_FALSE(p.ui->pauseMenu->activeInHierarchy()) << "on the main menu";

        p.startLevel(2);
        p.event(away);
        p.event(away == K::FocusLost ? K::FocusGained : K::Foreground);
        p.world.run(0.5f);
        EXPECT_TRUE(p.ui->pauseMenu->activeInHierarchy());
        EXPECT_TRUE(p.at("Canvas/Blackness")->activeInHierarchy());
        const float held = p.clock().timeRemaining;
        p.world.run(1.0f);
        EXPECT_EQ(p.clock().timeRemaining, held);

        // Already paused: a second absence changes nothing, and one resume plays on.
        p.event(away);
        p.tap("Canvas/PauseMenu/ResumeButton");
        p.world.run(0.5f);
        EXPECT_FALSE(p.ui->pauseMenu->activeInHierarchy());
        EXPECT_LT(p.clock().timeRemaining, held);

        // Over the times-up panel the pause panel does not open.
        p.runOutOfTime();
        p.event(away);
        p.world.run(0.5f);
        EXPECT_FALSE(p.ui->pauseMenu->activeInHierarchy());
    }
}

// A piece held when a modal panel opens (times up; paused by leaving the game) is let go as a
// release lets it go, and the finger, still down, moves it no more.
TEST(Panels, APieceHeldWhenAPanelOpensIsLetGo) {
    using K = InputEvent::Kind;
    for (const bool timesUp : {true, false}) {
        SCOPED_TRACE(timesUp ? "times up" : "paused");
        Player p;
        p.startLevel(2);
        p.clock().timeRemaining = 3.0f;
        const ObjectRef piece = p.dragAPiece();
        const DragVelocity& drag = *piece->get<DragVelocity>();
        ASSERT_TRUE(drag.isBeingDragged);
        const size_t played = p.haptics().cursor();

        if (timesUp) {
            while (!p.at("Canvas/TimesUp")->activeInHierarchy() && p.world.time().time < 60.0)
                p.world.frame(kFrame);
        } else {
            p.event(K::FocusLost);
        }
        ASSERT_TRUE(p.at(timesUp ? "Canvas/TimesUp" : "Canvas/PauseMenu")->activeInHierarchy());
        EXPECT_FALSE(drag.isBeingDragged);
        EXPECT_FALSE(p.world.pointerTarget());
        EXPECT_EQ(piece->get<RigidBody>()->constraints(), RigidbodyConstraints::None);
        const std::vector<HapticType> released = p.haptics().since(played);
        // The release's light impact; the pause panel plays one of its own.
        EXPECT_EQ(std::count(released.begin(), released.end(), HapticType::LightImpact),
                  timesUp ? 1 : 2);

        p.world.run(1.5f);  // falls and settles
        ASSERT_TRUE(p.world.input().pointerHeld());
        const Vec3 rest = piece->position();
        for (const Vec2 to : {Vec2(100, 300), Vec2(600, 900), Vec2(360, 200)}) {
            p.event(K::PointerMove, to);
            p.world.run(0.5f);
        }
        EXPECT_FALSE(drag.isBeingDragged);
        EXPECT_LT(glm::distance(piece->position(), rest), 0.05f);
        p.event(K::PointerUp);
        EXPECT_LT(glm::distance(piece->position(), rest), 0.05f);
    }
}

// The chest button opens a chest once the meter is full; while its panel is open, the main menu
// behind it cannot be pressed.
TEST(Panels, ChestButtonOpensAChestOverTheMainMenu) {
    Player p;
    const std::string meter = "Canvas/MainMenu/ChestMeter/Slider";
    auto* slider = p.at(meter)->get<Slider>();
    // The stored count drives the meter.
    auto fill = [&](float diamonds) {
        p.world.store().setInt("Diamond", static_cast<int>(diamonds));
        p.world.frame(kFrame);
    };
    fill(slider->maxValue - 1);
    p.tap("Canvas/MainMenu/ChestMeter/Chest");
    EXPECT_EQ(p.ui->randomChest, 0);

    fill(slider->maxValue);
    p.tap("Canvas/MainMenu/ChestMeter/Chest");
    p.world.run(0.5f);
    const int chest = p.ui->randomChest;
    ASSERT_GE(chest, 1);
    ASSERT_LE(chest, 5);
    EXPECT_TRUE(p.at("Canvas/Chest" + std::to_string(chest))->activeInHierarchy());
    EXPECT_TRUE(p.at("Canvas/Chest" + std::to_string(chest) + "/Card/Lock")->activeSelf());
    p.tap("Canvas/MainMenu/PlayButton");
    EXPECT_TRUE(p.ui->mainMenu->activeInHierarchy());
}

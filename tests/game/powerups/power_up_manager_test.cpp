// The magnet and the freeze in the authored game scene, used as a player uses them: a level is
// started from the main menu and the power-up buttons are pressed with the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/timer.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/powerups/magnet_placements.h"
#include "game/powerups/power_up_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {
namespace {

// Every run in these tests is stepped at this length, so waits can be counted in frames: one tap()
// lasts two of them, about 0.033 s.
constexpr float kFrame = 1.0f / 60;

// Holds a world with the authored game scene loaded and the three components the tests watch.
// Input goes through the world's own event queue and is acted on only when a frame runs, so
// pointer() alone changes nothing until world.frame() or world.run() follows. The hit tester is
// declared after the world because it is built from it, and it is destroyed first for the same
// reason.
struct Game {
    World world;
    UiHitTester hits{world};
    UIManager* ui = nullptr;
    PowerUpManager* power = nullptr;
    Timer* clock = nullptr;

    Game() {
        registerGameTypes(world.types());
        world.setPointerBlocker(&hits);
        // A constructor cannot use the ASSERT macros, since they return from the function. A
        // failed load is therefore only recorded here, and each test stops itself by asserting
        // ready().
        EXPECT_TRUE(
            loadScene(world, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json"));
        auto flows = world.scene().componentsOfType(UIManager::Type());
        auto powers = world.scene().componentsOfType(PowerUpManager::Type());
        // The pointers are set only when the scene holds exactly one manager of each kind. With
        // none or several they stay null and ready() is false, so no test runs against an
        // arbitrary one.
        if (flows.size() == 1) ui = static_cast<UIManager*>(flows[0]);
        if (powers.size() == 1) power = static_cast<PowerUpManager*>(powers[0]);
        if (ui) clock = ui->timer->get<Timer>();
    }

    bool ready() const { return ui && power && clock; }
    SettingsStore& store() { return world.store(); }
    ObjectRef at(const std::string& path) { return world.scene().findByPath(path); }

    // Queues one event, with the position in the same screen pixels that screenOf() returns.
    void pointer(InputEvent::Kind kind, Vec2 where) {
        InputEvent e;
        e.kind = kind;
        e.position = where;
        world.input().push(e);
    }
    Vec2 screenOf(Vec3 p) {
        const Vec3 s = world.mainCamera()->worldToScreen(p, world.screenSize());
        return {s.x, s.y};
    }
    // A tap on the middle of the active button that calls `operation`, as a finger does it.
    void tap(const std::string& operation) {
        // Several buttons may carry the same operation, so inactive ones are passed over and the
        // first active one is pressed. If there is none, the failure is recorded without stopping
        // the test.
        for (Component* c : world.scene().componentsOfType(Button::Type())) {
            auto* b = static_cast<Button*>(c);
            if (b->operation != operation || !c->object().activeInHierarchy()) continue;
            const ScreenRect r = screenRectOf(c->object(), world.screenSize());
            const Vec2 middle = (r.min + r.max) * 0.5f;
            pointer(InputEvent::Kind::PointerDown, middle);
            // Press and release get a frame each, so the button sees them as two separate steps.
            // Timings measured from a tap have to allow for the second frame.
            world.frame(kFrame);
            pointer(InputEvent::Kind::PointerUp, middle);
            world.frame(kFrame);
            return;
        }
        ADD_FAILURE() << "no active button calls " << operation;
    }

    // Starts `level` from the main menu and waits until the heap has dropped into view.
    void startLevel(int level) {
        // The level is stored and given a frame before the menu is closed. Counts such as "Magnet"
        // and "Freeze" are stored by the tests before this call, so the level starts with them.
        store().setInt("Level", level);
        world.frame(kFrame);
        tap("HideMainMenu");
        world.run(2.0f, kFrame);
    }

    size_t pieces() { return world.scene().findAllWithTag("Number").size(); }
    // Finds the live magnet among the scene's roots, leaving out templates. The result is null
    // before a magnet is used and after it has gone, which is how the tests tell whether a show is
    // running.
    ObjectRef magnetCopy() {
        for (const ObjectRef& root : world.scene().roots())
            if (root && !root->isTemplate() && root->name() == "Magnet") return root;
        return nullptr;
    }
    // Counts the impulses of one type recorded after `cursor`, so a test can take the cursor first
    // and leave earlier taps and grabs out of the count. The cast relies on the world's haptics
    // being the recording kind.
    size_t hapticsSince(size_t cursor, HapticType type) {
        size_t n = 0;
        for (HapticType t : static_cast<RecordingHaptics&>(world.haptics()).since(cursor))
            n += t == type;
        return n;
    }
};

// Walks the levels on both sides of the two unlock points: 5 and 6 for the magnet, 9 and 10 for
// the freeze. At level 6, for example, the freeze stays at 2 after its tap while the magnet goes
// from 3 to 2.
TEST(PowerUps, LocksAndCountsFollowTheLevel) {
    const struct {
        int level;
        bool magnetOpen, freezeOpen;
    } cases[] = {
        {5, false, false},  // both locked, no counts
        {6, true, false},   // the magnet opens and shows its count
        {9, true, false},
        {10, true, true},  // the freeze opens too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A fresh game for each level, so spent counts, log lines and a magnet in flight do not
        // reach the next case.
        Game g;
        ASSERT_TRUE(g.ready());
        g.store().setInt("Magnet", 3);
        g.store().setInt("Freeze", 2);
        g.startLevel(c.level);
        EXPECT_EQ(g.power->magnetLock->activeSelf(), !c.magnetOpen);
        EXPECT_EQ(g.power->freezeLock->activeSelf(), !c.freezeOpen);
        EXPECT_EQ(g.power->magnetNumberText->object().activeSelf(), c.magnetOpen);
        EXPECT_EQ(g.power->freezeNumberText->object().activeSelf(), c.freezeOpen);
        // The texts hold the stored counts at every level, even where the lock hides the label
        // itself.
        EXPECT_EQ(g.power->magnetNumberText->text, "3");
        EXPECT_EQ(g.power->freezeNumberText->text, "2");

        // A locked button is pressed in vain; an open one spends, and its badge follows at once.
        g.tap("UseFreeze");
        EXPECT_EQ(g.store().getInt("Freeze"), c.freezeOpen ? 1 : 2);
        EXPECT_EQ(g.power->freezeIt, c.freezeOpen);
        if (c.freezeOpen) {
            EXPECT_EQ(g.power->freezeNumberText->text, "1");
        }
        g.tap("UseMagnet");
        EXPECT_EQ(g.store().getInt("Magnet"), c.magnetOpen ? 2 : 3);
        EXPECT_EQ(bool(g.magnetCopy()), c.magnetOpen);
        EXPECT_EQ(g.world.log().count("Magnet"), c.magnetOpen ? 1u : 0u);
    }
}

// Follows one magnet through its whole show: flying in, taking the group, pulling the pieces to
// its points, holding, and flying off with them. Each run() below moves the world to the end of
// one of these stages, using the manager's own durations.
TEST(PowerUps, MagnetCarriesTheFirstGroupAwayAndLeavesTheRest) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Magnet", 1);
    g.startLevel(10);
    const ObjectRef root = g.power->objectsParent;
    ASSERT_GE(root->childCount(), 2u);
    const ObjectRef group = root->child(0);
    // The references are copied now because the group is emptied and destroyed later. A reference
    // to a destroyed object tests false, which is what the end of the test checks for each piece.
    const std::vector<ObjectRef> taken = group->children();
    const ObjectRef second = root->child(1);
    const size_t before = g.pieces();
    ASSERT_FALSE(taken.empty());

    g.tap("UseMagnet");
    EXPECT_EQ(g.store().getInt("Magnet"), 0);
    EXPECT_TRUE(g.power->blackness->activeSelf());
    ASSERT_TRUE(g.magnetCopy());
    EXPECT_LT(g.magnetCopy()->position().x, 0.0f) << "still flying in";

    g.world.run(g.power->moveTime, kFrame);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->parent() == g.magnetCopy());
    // Once the group hangs under the magnet it is no longer a child of the root, so the second
    // group has moved up to index 0.
    EXPECT_TRUE(root->child(0) == second);
    for (const ObjectRef& p : taken) {
        // Without its body and collider a piece is out of the physics, and without DragVelocity it
        // cannot be dragged, so only the magnet moves it from here on.
        EXPECT_EQ(p->get<Number>(), nullptr);
        EXPECT_EQ(p->get<DragVelocity>(), nullptr);
        EXPECT_EQ(p->get<RigidBody>(), nullptr);
        EXPECT_EQ(p->get<Collider>(), nullptr);
        EXPECT_TRUE(g.world.log().contains(p->name()));
    }

    // The pieces land on the magnet's points and ride with it.
    g.world.run(g.power->objectsSpeed + 0.05f, kFrame);
    const std::vector<ObjectRef>& points = g.magnetCopy()->get<MagnetPlacements>()->placements;
    for (const ObjectRef& p : taken) {
        // Each piece is compared with all the points and the closest counts, so it is left open
        // which piece goes to which point.
        float nearest = 1e9f;
        for (const ObjectRef& point : points)
            nearest = std::min(nearest, glm::distance(p->position(), point->position()));
        EXPECT_LT(nearest, 1e-3f) << p->name();
    }
    EXPECT_EQ(g.pieces(), before) << "tagged until destroyed: no win during the show";

    g.world.run(g.power->waitBeforeMoveTime + g.power->moveTime, kFrame);
    EXPECT_FALSE(g.magnetCopy());
    EXPECT_FALSE(g.power->blackness->activeSelf());
    EXPECT_EQ(g.pieces(), before - taken.size());
    for (const ObjectRef& p : taken) EXPECT_FALSE(p);
    EXPECT_TRUE(second && second->parent() == root);

    // The last magnet is spent: the next press does nothing.
    g.tap("UseMagnet");
    EXPECT_FALSE(g.magnetCopy());
    EXPECT_EQ(g.store().getInt("Magnet"), 0);
    EXPECT_EQ(g.world.log().count("Magnet"), 1u);
}

TEST(PowerUps, MagnetOnAnEmptyFirstGroupStillFliesAndSpends) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Magnet", 2);
    g.startLevel(10);
    const ObjectRef group = g.power->objectsParent->child(0);
    for (const ObjectRef& p : group->children()) g.world.scene().destroy(p);
    // The destroyed pieces leave the group only when a frame runs, so the group is not yet empty
    // before this.
    g.world.frame(kFrame);
    ASSERT_EQ(group->childCount(), 0u);
    // Counted after the group was emptied, so the magnet must leave this number unchanged.
    const size_t before = g.pieces();

    g.tap("UseMagnet");
    EXPECT_EQ(g.store().getInt("Magnet"), 1);
    g.world.run(g.power->moveTime + 0.05f, kFrame);
    EXPECT_TRUE(group->parent() == g.magnetCopy());
    g.world.run(4.0f, kFrame);
    EXPECT_FALSE(g.magnetCopy());
    EXPECT_FALSE(group);
    EXPECT_EQ(g.pieces(), before);
}

TEST(PowerUps, MagnetWithNoGroupToTakeKeepsItsCount) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Magnet", 2);
    g.store().setInt("Level", 10);
    g.world.frame(kFrame);
    // On the main menu the level root is empty.
    g.ui->UseMagnet();
    g.world.frame(kFrame);
    EXPECT_EQ(g.store().getInt("Magnet"), 2);

    // In a level whose last groups are being destroyed in this very frame, likewise.
    g.startLevel(10);
    for (const ObjectRef& group : g.power->objectsParent->children())
        g.world.scene().destroy(group);
    // No frame runs between destroying the groups and this call, so the magnet has to recognise
    // groups that are already on their way out.
    g.ui->UseMagnet();
    g.world.frame(kFrame);
    EXPECT_EQ(g.store().getInt("Magnet"), 2);
    EXPECT_FALSE(g.magnetCopy());
    EXPECT_EQ(g.world.log().count("Magnet"), 0u);
}

// The magnet's own end normally hides the dark overlay. Here a panel that needs the same overlay
// opens in the middle of the show, so the overlay must outlast the magnet, and for the pause panel
// it must go when the panel is closed.
TEST(PowerUps, APanelOpenedDuringTheShowKeepsItsOverlay) {
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "pause panel" : "times-up panel");
        Game g;
        ASSERT_TRUE(g.ready());
        g.store().setInt("Magnet", 1);
        g.startLevel(10);
        g.tap("UseMagnet");
        g.world.run(2.0f, kFrame);
        // The window loses the focus, or the clock runs out, while the magnet holds.
        if (paused)
            g.ui->ShowPauseMenu();
        else
            g.clock->timeRemaining = 0.01f;
        g.world.run(4.0f, kFrame);
        ASSERT_FALSE(g.magnetCopy());
        EXPECT_TRUE(g.power->blackness->activeSelf());
        if (paused) {
            g.tap("HidePauseMenu");
            EXPECT_FALSE(g.power->blackness->activeSelf());
        }
    }
}

TEST(PowerUps, APieceHeldWhenTheMagnetArrivesIsLetGoAndTaken) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Magnet", 1);
    g.startLevel(10);
    const ObjectRef group = g.power->objectsParent->child(0);
    // A piece of the first group that the pointer can reach on top of the heap.
    ObjectRef held;
    Vec2 grab{0.0f};
    for (const ObjectRef& p : group->children()) {
        const Vec2 s = g.screenOf(p->position());
        const auto hit = g.world.physics().raycast(
            g.world.mainCamera()->screenPointToRay(s, g.world.screenSize()));
        // The centre of a piece may be covered by another, so a piece is chosen only if the ray
        // through its centre hits that very piece first.
        if (hit && hit->object == p) {
            held = p, grab = s;
            break;
        }
    }
    ASSERT_TRUE(held) << "no piece of the first group is uncovered";
    DragVelocity& drag = *held->get<DragVelocity>();
    // Copied by value, because the magnet takes the DragVelocity off the piece and `drag` must not
    // be used after that.
    const Vec3 ownScale = drag.originalScale;

    g.pointer(InputEvent::Kind::PointerDown, grab);
    g.world.run(0.3f, kFrame);
    g.pointer(InputEvent::Kind::PointerMove, grab + Vec2(40.0f, 60.0f));
    g.world.run(0.3f, kFrame);
    ASSERT_TRUE(drag.isBeingDragged);
    ASSERT_GT(held->localScale().x, ownScale.x + 0.1f) << "enlarged while held";

    // The player cannot reach the button while holding a piece; the flow's forward is the same
    // call the button makes.
    const size_t haptics = static_cast<RecordingHaptics&>(g.world.haptics()).cursor();
    g.ui->UseMagnet();
    g.world.run(g.power->moveTime + 0.05f, kFrame);
    EXPECT_TRUE(held->parent() == group);
    EXPECT_TRUE(group->parent() == g.magnetCopy());
    EXPECT_EQ(held->get<DragVelocity>(), nullptr);
    EXPECT_EQ(g.hapticsSince(haptics, HapticType::LightImpact), 1u) << "let go once";

    // Still held down and moved: the piece follows the magnet, not the finger.
    g.pointer(InputEvent::Kind::PointerMove, grab - Vec2(80.0f, 0.0f));
    g.world.run(g.power->objectsSpeed, kFrame);
    EXPECT_NEAR(held->localScale().x, ownScale.x, 1e-3f) << "settled back to its own scale";
    // The offset from the magnet is compared rather than the position, since the magnet itself may
    // move during the next half second.
    const Vec3 riding = held->position() - g.magnetCopy()->position();
    g.pointer(InputEvent::Kind::PointerUp, grab);
    g.world.run(0.5f, kFrame);
    EXPECT_NEAR(glm::distance(held->position() - g.magnetCopy()->position(), riding), 0.0f, 1e-3f);
    EXPECT_EQ(g.hapticsSince(haptics, HapticType::LightImpact), 1u) << "the release does nothing";
    g.world.run(3.0f, kFrame);
    EXPECT_FALSE(held);
}

TEST(PowerUps, TwoFreezesFourSecondsApartEndTenSecondsAfterTheFirst) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Freeze", 2);
    g.startLevel(10);
    ASSERT_TRUE(g.clock->timerIsRunning);
    ObjectRef frost = g.power->frozeEffect;
    EXPECT_FALSE(frost->activeSelf());

    g.tap("UseFreeze");  // the press lands in the first of the tap's two frames
    // The tap ran two frames and the press took effect in the first, so the freeze began one frame
    // before the present time.
    const double first = g.world.time().time - kFrame;
    const float held = g.clock->timeRemaining;
    EXPECT_FALSE(g.clock->timerIsRunning);
    EXPECT_TRUE(frost->activeSelf());
    EXPECT_EQ(g.world.log().count("Freeze"), 1u);

    // The time is now one frame past the first press. Running 4 s less two frames stops one frame
    // short of 4 s, so the next tap's press lands exactly 4 s after the first.
    g.world.run(4.0f - 2 * kFrame, kFrame);
    g.tap("UseFreeze");
    EXPECT_EQ(g.store().getInt("Freeze"), 0);
    EXPECT_EQ(g.world.log().count("Freeze"), 2u);

    // The length is worked out from the world's clock, which brings it to 9.9 s after the first
    // press whatever the taps took. The following 0.2 s crosses the 10 s mark; a freeze counted
    // from the second press would last until 14 s.
    g.world.run(static_cast<float>(first + 10.0 - 0.1 - g.world.time().time), kFrame);
    EXPECT_FALSE(g.clock->timerIsRunning);
    EXPECT_TRUE(frost->activeSelf());
    EXPECT_FLOAT_EQ(g.clock->timeRemaining, held) << "no time lost while frozen";
    g.world.run(0.2f, kFrame);
    EXPECT_TRUE(g.clock->timerIsRunning) << "the second freeze does not extend the first";
    EXPECT_FALSE(frost->activeSelf());
    EXPECT_LT(g.clock->timeRemaining, held);
}

// Pause and freeze both hold the level clock, and it may run only when neither does. The first
// half lets the freeze end under an open pause panel, the second closes the panel while the freeze
// lasts.
TEST(PowerUps, PauseDuringAFreezeHoldsTheClockAndClosingLeavesTheFreezeAlone) {
    Game g;
    ASSERT_TRUE(g.ready());
    g.store().setInt("Freeze", 2);
    g.startLevel(10);

    // Paused past the end of a freeze: the pause still holds the clock.
    g.tap("UseFreeze");
    const float start = g.clock->timeRemaining;
    g.tap("ShowPauseMenu");
    // The freeze goes on counting down while the panel is open, so it is over one second before
    // this run ends.
    g.world.run(g.power->freezeTime + 1.0f, kFrame);
    EXPECT_FALSE(g.power->freezeIt);
    EXPECT_FALSE(g.clock->timerIsRunning);
    EXPECT_FLOAT_EQ(g.clock->timeRemaining, start);

    g.tap("HidePauseMenu");
    g.world.run(0.5f, kFrame);
    ASSERT_TRUE(g.clock->timerIsRunning);

    // Closing the pause panel during a freeze: the freeze keeps the clock held until it ends.
    g.tap("UseFreeze");
    const float resumed = g.clock->timeRemaining;
    g.tap("ShowPauseMenu");
    g.world.run(1.0f, kFrame);
    g.tap("HidePauseMenu");
    g.world.run(1.0f, kFrame);
    EXPECT_FALSE(g.ui->pauseMenu->activeInHierarchy());
    EXPECT_TRUE(g.power->freezeIt);
    EXPECT_FALSE(g.clock->timerIsRunning);
    EXPECT_FLOAT_EQ(g.clock->timeRemaining, resumed);
    // The two runs of 1 s and this one add up to freezeTime. The three taps add five frames since
    // the press, about 0.08 s, and these carry the world past the end of the freeze.
    g.world.run(g.power->freezeTime - 2.0f, kFrame);
    EXPECT_TRUE(g.clock->timerIsRunning);
    EXPECT_LT(g.clock->timeRemaining, resumed);
}

}  // namespace
}  // namespace th

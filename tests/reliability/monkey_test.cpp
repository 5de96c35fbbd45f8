// A monkey on the game scene: random presses, drags and releases through the pointer path, over
// every panel's buttons, the pieces and anywhere on the screen, with pieces carried to the slots
// so that merges happen. Every frame: no progress value below zero, every slot record names a
// live piece, and a button to press is never missing for long; at the end, back on the main
// menu, neither objects nor tweens are left over. TENHEAP_MONKEY_EVENTS sets the number of
// events (default 100,000; 10,000 under the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "game/slots/slot.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"
#include "tests/reliability/game_scene.h"

namespace th {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultEvents = 10000;
#else
constexpr int kDefaultEvents = 100000;
#endif
constexpr float kFrame = 1.0f / 60.0f;

class Monkey {
  public:
    explicit Monkey(World& world) : world_(world), hits_(world) {
        world_.setPointerBlocker(&hits_);
    }
    ~Monkey() { world_.setPointerBlocker(nullptr); }

    // One gesture: a press, a few moves with frames between them, a release. Returns its events.
    int gesture() {
        const Vec2 from = start();
        const Vec2 to = end(from);
        push(InputEvent::Kind::PointerDown, from);
        const int moves = static_cast<int>(random_() % 8);
        for (int i = 1; i <= moves; ++i) {
            push(InputEvent::Kind::PointerMove, glm::mix(from, to, float(i) / float(moves)));
            frames(1 + static_cast<int>(random_() % 6));
        }
        push(InputEvent::Kind::PointerUp, to);
        frames(1 + static_cast<int>(random_() % 3));
        return moves + 2;
    }

    // Runs frames, checking after each.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world_.frame(kFrame);
            check();
        }
    }

    std::string problem;  // the first broken rule, with its frame
    double longestWithoutButton = 0.0;
    int merges = 0;

  private:
    void push(InputEvent::Kind kind, Vec2 at) {
        InputEvent e;
        e.kind = kind;
        e.position = at;
        world_.input().push(e);
        frames(1);
    }

    Vec2 anywhere() {
        const Vec2 s = world_.screenSize();
        return {std::uniform_real_distribution<float>(0, s.x)(random_),
                std::uniform_real_distribution<float>(0, s.y)(random_)};
    }
    std::optional<Vec2> screenOf(const Object& o) {
        Camera* c = world_.mainCamera();
        if (!c) return std::nullopt;
        const Vec3 s = c->worldToScreen(o.position(), world_.screenSize());
        if (!(s.z > 0)) return std::nullopt;
        return Vec2(s);
    }
    Vec2 start() {
        const unsigned kind = random_() % 10;
        if (kind < 5) {  // a piece
            const auto pieces = world_.scene().findAllWithTag("Number");
            if (!pieces.empty())
                if (auto at = screenOf(*pieces[random_() % pieces.size()])) return *at;
        } else if (kind < 8) {  // a button of whatever panel is open
            std::vector<Vec2> buttons;
            for (Component* c : world_.scene().componentsOfType(Button::Type()))
                if (c->object().activeInHierarchy() && static_cast<Button*>(c)->interactable) {
                    const ScreenRect r = screenRectOf(c->object(), world_.screenSize());
                    buttons.push_back((r.min + r.max) * 0.5f);
                }
            if (!buttons.empty()) return buttons[random_() % buttons.size()];
        }
        return anywhere();
    }
    Vec2 end(Vec2 from) {
        // Mostly onto the slot area, so that pieces are slotted and merge.
        if (random_() % 3 != 0)
            if (ObjectRef area = world_.scene().findByPath("SlotArea"))
                if (auto at = screenOf(*area)) return *at;
        return random_() % 2 ? from : anywhere();
    }

    void fail(const std::string& what) {
        if (problem.empty())
            problem = "frame " + std::to_string(world_.time().frameCount) + ": " + what;
    }
    void check() {
        for (const char* key : {"Coin", "Diamond", "Freeze", "Magnet", "Level"})
            if (world_.store().getInt(key) < 0)
                fail(std::string(key) + " is " + std::to_string(world_.store().getInt(key)));
        for (Component* c : world_.scene().componentsOfType(Slot::Type())) {
            const ObjectRef& held = static_cast<Slot*>(c)->thisSlotsObject;
            if (held && held->tag() != "Number") fail("a slot holds " + held->path());
        }
        bool button = false;
        for (Component* c : world_.scene().componentsOfType(Button::Type()))
            button = button ||
                     (c->object().activeInHierarchy() && static_cast<Button*>(c)->interactable);
        withoutButton_ = button ? 0.0 : withoutButton_ + kFrame;
        longestWithoutButton = std::max(longestWithoutButton, withoutButton_);
        const size_t pieces = world_.scene().findAllWithTag("Number").size();
        if (pieces + 2 <= lastPieces_ && inLevel()) ++merges;
        lastPieces_ = pieces;
    }
    bool inLevel() const {
        for (Component* c : world_.scene().componentsOfType(UIManager::Type()))
            return !static_cast<UIManager*>(c)->mainMenu->activeInHierarchy();
        return false;
    }

    World& world_;
    UiHitTester hits_;
    std::mt19937 random_{77};
    double withoutButton_ = 0.0;
    size_t lastPieces_ = 0;
};

TEST(reliability_Monkey, RandomPointerPlayBreaksNoRuleAndLeavesNothingBehind) {
    const int events = test::countFromEnv("TENHEAP_MONKEY_EVENTS", kDefaultEvents);
    World world;
    UIManager* ui = test::loadGameScene(world, 1);
    ASSERT_TRUE(ui);
    world.run(2.0f, kFrame);
    const size_t objects = world.scene().objectCount();
    const size_t tweens = world.tweens().activeCount();

    const auto began = std::chrono::steady_clock::now();
    Monkey monkey(world);
    int sent = 0;
    while (sent < events && monkey.problem.empty()) sent += monkey.gesture();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // Back to the main menu, whatever was open. A full chest pulses for as long as it is full:
    // the tweens are counted with it empty, as at the start.
    ui->HidePauseMenu();
    ui->ShowMainMenu();
    world.store().setInt("Diamond", 0);
    monkey.frames(static_cast<int>(5.0f / kFrame));
    std::printf(
        "%d events in %.1f s (%.0f per second), %llu frames, %d merges, stored level %d, "
        "longest without a button %.1f s\n",
        sent, seconds, sent / seconds, static_cast<unsigned long long>(world.time().frameCount),
        monkey.merges, world.store().getInt("Level"), monkey.longestWithoutButton);
    EXPECT_EQ(monkey.problem, "");
    EXPECT_GT(monkey.merges, 0);
    EXPECT_LT(monkey.longestWithoutButton, 5.0);
    // The particle pool keeps what it has served, idle, for the next merge: its own objects.
    size_t pooled = 0, pooledRoots = 0;
    world.scene().visit([&](Object& o) {
        if (!o.parent() && !o.activeSelf() && o.name().starts_with("SumParticle")) {
            ++pooledRoots;
            pooled += 1 + o.childCount();
        }
    });
    EXPECT_EQ(pooledRoots, world.pools().freeCount("Particles"));
    EXPECT_EQ(world.pools().liveCount("Particles"), 0u);
    EXPECT_LE(world.scene().objectCount() - pooled, objects);
    // The clock runs on behind the main menu: under thirty seconds its label pulses, one tween
    // at a time, which is its own and no leftover. The level ring starts a half-second tween
    // every frame: by the frame's phase one more or fewer of them is alive.
    const ObjectRef clock = world.scene().findByPath("Canvas/Hud/Clock/Time");
    const size_t pulse = clock && world.tweens().isTweening(clock) ? 1 : 0;
    EXPECT_LE(world.tweens().activeCount() - pulse, tweens + 1);
}

}  // namespace
}  // namespace th

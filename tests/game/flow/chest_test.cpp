// The chest menu and the two main-menu flights.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "flow_fixture.h"
#include "game/rewards/diamond_manager.h"

using namespace th;
using th::testing::FlowFixture;

namespace {

constexpr float kFrame = FlowFixture::kFrame;

struct ChestFixture : FlowFixture {
    ObjectRef panels[5], locks[5], coinMenu, chest, diamondParent, coinParent;
    Slider* meter = nullptr;
    DiamondManager* rewards = nullptr;

    ChestFixture() {
        Scene& s = world.scene();
        ObjectRef UIManager::*panelFields[] = {&UIManager::chestMenu1, &UIManager::chestMenu2,
                                               &UIManager::chestMenu3, &UIManager::chestMenu4,
                                               &UIManager::chestMenu5};
        ObjectRef UIManager::*lockFields[] = {
            &UIManager::chestMenu1Lock, &UIManager::chestMenu2Lock, &UIManager::chestMenu3Lock,
            &UIManager::chestMenu4Lock, &UIManager::chestMenu5Lock};
        for (int i = 0; i < 5; ++i) {
            panels[i] = panel("Chest" + std::to_string(i + 1));
            locks[i] = s.create("Lock", panels[i]);
            ui->*panelFields[i] = panels[i];
            ui->*lockFields[i] = locks[i];
        }
        ObjectRef slider = s.create("ChestMeter");
        meter = &slider->add<Slider>();
        meter->maxValue = 100;
        slider->setPosition({500, 900, 0});
        coinMenu = s.create("Coins");
        coinMenu->setPosition({600, 1200, 0});
        chest = s.create("Chest");
        diamondParent = s.create("DiamondStart");
        coinParent = s.create("CoinStart");
        ObjectRef manager = s.create("Rewards");
        rewards = &manager->add<DiamondManager>();
        rewards->chestDiamondSlider = slider;

        ui->chestSlider = slider;
        ui->coinMenu = coinMenu;
        ui->chest = chest;
        ui->movingDiamondParent = diamondParent;
        ui->movingCoinParent = coinParent;
        ui->movingDiamond = s.createTemplate("FlyingDiamond");
        ui->movingCoin = s.createTemplate("FlyingCoin");
        ui->chestPunchScale = ui->coinPunchScale = Vec3(0.2f);
        ui->diamondManager = manager;
    }

    // The stored diamonds drive the meter every frame; set now for a press in this frame.
    void storeDiamonds(int diamonds) {
        world.store().setInt("Diamond", diamonds);
        meter->setValue(static_cast<float>(diamonds));
    }
    void showLevel(int level) {
        world.store().setInt("Level", level);
        world.frame(kFrame);
    }
    int openPanels() {
        int n = 0;
        for (const ObjectRef& p : panels) n += p->activeSelf();
        return n;
    }
    // Runs `seconds`; the distinct copies seen under `parent`, which are all gone by the end.
    size_t flownItems(ObjectRef parent, float seconds) {
        std::set<uint64_t> seen;
        for (float t = 0; t < seconds; t += kFrame) {
            world.frame(kFrame);
            for (const ObjectRef& c : parent->children()) seen.insert(c->id());
        }
        EXPECT_EQ(parent->childCount(), 0u);
        return seen.size();
    }
};

struct Reward {
    int coins;
    const char* key;
    int count;
    int lockedUpTo;
};
const Reward kRewards[] = {
    {100, "Magnet", 1, 5}, {100, "Freeze", 1, 9}, {50, "Magnet", 2, 5},
    {50, "Freeze", 2, 9},  {200, "Freeze", 2, 9},
};

}  // namespace

TEST(Chest, OpensOnlyWhenTheMeterIsFull) {
    const struct {
        int diamonds;
        bool opens;
    } cases[] = {{99, false}, {100, true}, {150, true}};  // above the maximum the slider is full
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diamonds);
        ChestFixture f;
        f.showLevel(12);
        f.ui->randomChest = 4;
        f.storeDiamonds(c.diamonds);
        f.world.frame(kFrame);
        f.ui->ShowChest();
        EXPECT_EQ(f.haptics().since(0), std::vector<HapticType>{HapticType::Success});
        EXPECT_EQ(f.openPanels(), c.opens ? 1 : 0);
        if (c.opens)
            EXPECT_TRUE(f.panels[f.ui->randomChest - 1]->activeSelf());
        else
            EXPECT_EQ(f.ui->randomChest, 4);
    }
}

// Every chest, drawn at random, shows its lock on the early levels and pays its row once: coins,
// its power-up, an empty meter (also from above its maximum), its panel closed and five coins
// flying.
TEST(Chest, EachChestShowsItsLockAndPaysItsReward) {
    for (int level : {5, 6, 9, 10}) {
        SCOPED_TRACE(level);
        ChestFixture f;
        f.showLevel(level);
        std::set<int> drawn;
        for (int draw = 0; draw < 60 && drawn.size() < 5; ++draw) {
            f.storeDiamonds(draw % 2 ? 100 : 130);
            f.ui->ShowChest();
            const int n = f.ui->randomChest;
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 5);
            drawn.insert(n);
            const Reward& r = kRewards[n - 1];
            EXPECT_EQ(f.locks[n - 1]->activeSelf(), level <= r.lockedUpTo) << "chest " << n;
            f.world.run(0.3f);

            SettingsStore& store = f.world.store();
            const int coins = store.getInt("Coin"), owned = store.getInt(r.key);
            f.ui->HideChest();
            f.world.frame(kFrame);
            f.ui->HideChest();  // pressed again while the panel pops out
            EXPECT_EQ(store.getInt("Coin"), coins + r.coins) << "chest " << n;
            EXPECT_EQ(store.getInt(r.key), owned + r.count) << "chest " << n;
            EXPECT_EQ(store.getInt("Diamond"), 0);
            EXPECT_EQ(f.flownItems(f.coinParent, 1.0f), 5u) << "chest " << n;
            EXPECT_EQ(f.openPanels(), 0);
            EXPECT_EQ(f.ui->randomChest, n);
        }
        EXPECT_EQ(drawn.size(), 5u);
    }
}

// The coins are stored at once (nothing is lost if the game ends mid-flight), but the counter
// rises as they land, each landing with a ping, and ends at the stored total.
TEST(Chest, TheCoinCounterCountsUpAsTheCoinsLand) {
    ChestFixture f;
    ObjectRef label = f.world.scene().create("CoinCount");
    f.rewards->coinText = Ref<Text>(&label->add<Text>());
    f.world.store().setInt("Coin", 30);
    f.showLevel(12);
    f.ui->randomChest = 5;  // 200 coins
    f.storeDiamonds(100);
    f.ui->ShowChest();
    f.ui->randomChest = 5;
    f.world.run(0.3f);
    const size_t cursor = static_cast<RecordingSounds&>(f.world.sounds()).cursor();
    f.ui->HideChest();
    EXPECT_EQ(f.world.store().getInt("Coin"), 230);
    std::vector<int> shown;
    for (float t = 0; t < 1.5f; t += kFrame) {
        f.world.frame(kFrame);
        const int n = std::stoi(label->get<Text>()->text);
        if (shown.empty() || shown.back() != n) shown.push_back(n);
    }
    EXPECT_EQ(shown.front(), 30) << "nothing has landed yet";
    EXPECT_EQ(shown.back(), 230);
    EXPECT_EQ(shown.size(), 6u) << "a step per coin";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    size_t pings = 0;
    for (Sound s : static_cast<RecordingSounds&>(f.world.sounds()).since(cursor))
        pings += s == Sound::Coin;
    EXPECT_EQ(pings, 5u);
}

TEST(Chest, CollectingBeforeAnyChestIsDrawnEmptiesAndPaysNothing) {
    ChestFixture f;
    f.showLevel(4);
    f.storeDiamonds(100);
    f.ui->HideChest();
    f.world.run(0.5f);
    EXPECT_EQ(f.world.store().getInt("Diamond"), 100);
    EXPECT_EQ(f.world.store().getInt("Coin"), 0);
    EXPECT_EQ(f.coinParent->childCount(), 0u);
}

// After a cleared level five diamonds fly from their start to the chest meter, 0.15 s apart and
// 0.35 s each; each arrival punches the chest unless a punch still runs.
TEST(Chest, DiamondsFlyToTheMeterAfterALevelIsCleared) {
    ChestFixture f;
    f.startLevel(2);
    f.world.frame(kFrame);
    f.removeAllPieces();
    f.world.run(0.2f);
    const size_t played = f.haptics().cursor();
    f.ui->LevelClearedNext();

    f.world.frame(kFrame);  // the first item is made at the tween update after the start
    ASSERT_EQ(f.diamondParent->childCount(), 1u);
    const ObjectRef first = f.diamondParent->child(0);
    EXPECT_EQ(first->position(), f.diamondParent->position());
    f.world.run(0.3f);
    EXPECT_NEAR(first->position().x, 500.0f, 25.0f);
    EXPECT_NEAR(first->position().y, 900.0f, 25.0f);
    EXPECT_EQ(f.flownItems(f.diamondParent, 1.0f), 5u);  // the first one among them
    EXPECT_FALSE(first);

    size_t punches = 0;
    for (HapticType h : f.haptics().since(played)) punches += h == HapticType::SoftImpact;
    EXPECT_EQ(punches, 5u);
    EXPECT_FALSE(f.ui->punchScaledChest);
    EXPECT_EQ(f.chest->localScale(), Vec3(1.0f));
}

// Two flights at once: their items arrive 0.025 s apart, and only one punch runs at a time.
TEST(Chest, OverlappingFlightsPunchTheTargetOneAtATime) {
    ChestFixture f;
    f.world.scheduler().start(*f.ui, f.ui->CoinAnimationMainMenu());
    f.world.run(0.025f);
    f.world.scheduler().start(*f.ui, f.ui->CoinAnimationMainMenu());
    EXPECT_EQ(f.flownItems(f.coinParent, 1.2f), 10u);
    size_t punches = 0;
    for (HapticType h : f.haptics().since(0)) punches += h == HapticType::SoftImpact;
    EXPECT_EQ(punches, 5u);
}

// The diamond flight to the in-level counter, the coin counter and the chest meter, on a small
// scene: a camera, a HUD with the counter icon and six markers, and the chest meter's parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/game_types.h"
#include "game/level/decimal_text.h"
#include "game/rewards/chest_manager.h"
#include "game/rewards/diamond_manager.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

constexpr const char* kScene = R"({
  "templates": [ { "name": "Gem" } ],
  "objects": [
    { "name": "Camera", "tag": "MainCamera", "components": { "Camera": {} } },
    { "name": "Hud", "components": { "UiRect": { "stretch": true } }, "children": [
      { "name": "Icon", "components": { "UiRect": { "anchor": [1, 1], "offset": [-60, -60], "size": [60, 60] } } },
      { "name": "Count", "components": { "UiRect": {}, "Text": { "text": "0" } } },
      { "name": "P0", "position": [0, 0, -8], "components": { "UiRect": { "anchor": [0.6, 0.3] } } },
      { "name": "P1", "components": { "UiRect": { "anchor": [0.7, 0.4] } } },
      { "name": "P2", "components": { "UiRect": { "anchor": [0.8, 0.5] } } },
      { "name": "P3", "components": { "UiRect": { "anchor": [0.8, 0.6] } } },
      { "name": "P4", "components": { "UiRect": { "anchor": [0.8, 0.7] } } },
      { "name": "P5", "components": { "UiRect": { "anchor": [0.85, 0.8] } } },
      { "name": "Coins", "components": { "UiRect": {}, "Text": { "text": "" } } },
      { "name": "Chest", "components": { "UiRect": {}, "Image": { "sprite": "none" } }, "children": [
        { "name": "Empty", "components": { "UiRect": {} } },
        { "name": "Full", "components": { "UiRect": {} } } ] },
      { "name": "Slider", "components": { "UiRect": {}, "Slider": { "maxValue": 100 } } },
      { "name": "Gem", "components": { "UiRect": {} } },
      { "name": "Stored", "components": { "UiRect": {}, "Text": {} } },
      { "name": "Open", "components": { "UiRect": {}, "Text": { "text": "OPEN" } } } ] },
    { "name": "Rewards", "components": {
      "DiamondManager": {
        "diamondUI": "Hud/Icon", "pathObj0": "Hud/P0", "pathObj1": "Hud/P1", "pathObj2": "Hud/P2",
        "pathObj3": "Hud/P3", "pathObj4": "Hud/P4", "pathObj5": "Hud/P5",
        "diamondObject": "template:Gem", "diamondRotation": [0, 45, 0], "diamondText": "Hud/Count",
        "chestObject": "Hud/Chest", "chestDiamondSlider": "Hud/Slider", "diamondIMGObject": "Hud/Gem",
        "chestIconEmpty": "Hud/Chest/Empty", "chestIconFull": "Hud/Chest/Full",
        "diamondChestText": "Hud/Stored", "openText": "Hud/Open", "chestDiamondText": "Hud/Stored",
        "coinText": "Hud/Coins", "chestEmptyBg": "rounded", "chestFullBg": "star",
        "chestPunchScale": [0.2, 0.2, 0], "chestPunchTime": 0.5 },
      "ChestManager": { "chestText": "Hud/Stored" } } } ] })";

// Builds a world from kScene and runs one frame, so the managers have started by the time a test
// looks at them. The level and the diamond count are stored before the scene is loaded, because
// the starting state of the labels, coins and chest depends on them. `dm` stays null if the scene
// does not load, so each test asserts it first.
struct Rewards {
    World w;
    DiamondManager* dm = nullptr;

    explicit Rewards(int level = 1, int diamonds = 0) {
        registerGameTypes(w);
        w.store().setInt("Level", level);
        w.store().setInt("Diamond", diamonds);
        if (loadSceneFromString(w, kScene, "rewards.json"))
            dm = w.scene().findByPath("Rewards")->get<DiamondManager>();
        w.frame(kDt);
    }
    // The path must name an object in kScene, as the result is dereferenced at once.
    Object& at(const char* path) { return *w.scene().findByPath(path); }
    // Reads the count from the label the player sees, so the text has to be a plain decimal
    // number; kScene starts it at "0".
    int counter() { return parseDecimal(at("Hud/Count").get<Text>()->text).value(); }
    // Counts the flying diamonds only: the HUD icon of the same name has a UiRect and they do not.
    size_t gems() {
        size_t n = 0;
        w.scene().visit([&](Object& o) { n += o.name() == "Gem" && !o.get<UiRect>(); });
        return n;
    }
    // The flight is a routine started on the manager, and the scheduler carries it on as frames
    // run. The last four arguments are times in seconds: the flight, the gap between diamonds, the
    // rest and the delay before appearing.
    void send(Vec3 from, int n, float duration, float between, float rest, float appear) {
        w.scheduler().start(*dm, dm->sendDiamond(from, n, duration, between, rest, appear));
    }
    bool shown(const char* path) { return at(path).activeSelf(); }
};

TEST(DiamondFlight, ADiamondAppearsRestsFliesAndAddsOneOnArrival) {
    Rewards r;
    ASSERT_TRUE(r.dm);
    const Vec3 from{1.0f, -2.0f, 12.0f};
    // appear 0.2 s, rest 0.3 s, fly 0.5 s: it lands a little after 1 s.
    r.send(from, 1, 0.5f, 0.1f, 0.3f, 0.2f);
    // At 0.15 s the 0.2 s delay is not over and there is no diamond. At 0.25 s it has appeared,
    // and at 0.45 s it is still at rest, because the flight begins at 0.5 s.
    r.w.run(0.15f);
    EXPECT_EQ(r.gems(), 0u);
    r.w.run(0.1f);
    ASSERT_EQ(r.gems(), 1u);
    ObjectRef gem;
    r.w.scene().visit([&](Object& o) {
        if (o.name() == "Gem" && !o.get<UiRect>()) gem = o.ref();
    });
    EXPECT_NEAR(glm::distance(gem->position(), from), 0.0f, 1e-4f);
    EXPECT_NEAR(gem->eulerAngles().y, 45.0f, 0.01f);
    r.w.run(0.2f);
    EXPECT_NEAR(glm::distance(gem->position(), from), 0.0f, 1e-4f) << "rests before it flies";

    while (r.counter() == 0 && r.w.time().time < 2.0) r.w.frame(kDt);
    // Each wait and each tween started in a callback may begin a frame late.
    EXPECT_GE(r.w.time().time, 1.0 - 1e-6);
    EXPECT_LE(r.w.time().time, 1.0 + 3 * kDt + 1e-6);
    EXPECT_EQ(r.counter(), 1);
    r.w.frame(kDt);
    EXPECT_EQ(r.gems(), 0u);
    float punch = 1.0f;
    // The punch is a short swing of the icon's scale, so the largest value over six frames, 0.1 s,
    // is kept rather than a single sample.
    for (int i = 0; i < 6; ++i) {
        r.w.frame(kDt);
        punch = std::max(punch, r.at("Hud/Icon").localScale().x);
    }
    EXPECT_GT(punch, 1.1f) << "the icon is punched";
    r.w.run(1.0f);
    EXPECT_EQ(r.counter(), 1);
    EXPECT_EQ(r.at("Hud/Icon").localScale(), Vec3(1.0f));

    // The waypoints are the markers' screen points taken 19 units beyond their z, the last one
    // the counter icon's.
    const Camera& camera = *r.w.mainCamera();
    const Vec2 screen = r.w.screenSize();
    auto onScreen = [&](Vec3 p) { return camera.worldToScreen(p, screen); };
    const ScreenRect icon = screenRectOf(r.at("Hud/Icon"), screen);
    // The path has seven points: indices 0 to 5 come from the markers and index 6 from the icon.
    // Each is projected back to the screen, where it must fall on the place it was taken from.
    const Vec3 last = onScreen(r.dm->path.at(6));
    EXPECT_NEAR(last.x, (icon.min.x + icon.max.x) / 2, 0.05f);
    EXPECT_NEAR(last.y, (icon.min.y + icon.max.y) / 2, 0.05f);
    EXPECT_NEAR(last.z, DiamondManager::kPathDepth, 1e-3f);
    // P0 lies at z -8, so its waypoint is 8 units nearer than the others: 19 - 8 = 11.
    EXPECT_NEAR(onScreen(r.dm->path[0]).z, DiamondManager::kPathDepth - 8.0f, 1e-3f);
    EXPECT_NEAR(onScreen(r.dm->path[1]).x, 0.7f * screen.x, 0.05f);
}

TEST(DiamondFlight, NoDiamondsToSendEndsAtOnce) {
    Rewards r;
    ASSERT_TRUE(r.dm);
    for (const int n : {0, -3}) r.send({}, n, 0.5f, 0.1f, 0.1f, 0.1f);
    // Checked before any frame has run, so a send with nothing to do must finish inside start()
    // and leave no routine waiting.
    EXPECT_EQ(r.w.scheduler().routineCount(), 0u);
    r.w.run(1.0f);
    EXPECT_EQ(r.gems(), 0u);
    EXPECT_EQ(r.counter(), 0);
}

// Two flights overlap with different timings, 3 and 4 diamonds. Whatever the order of arrival, the
// diamonds on the way and those counted must add up to 7, and none may be lost when both flights
// update the same label.
TEST(DiamondFlight, RunsAtTheSameTimeCountEveryDiamond) {
    Rewards r;
    ASSERT_TRUE(r.dm);
    r.send({0, 0, 10}, 3, 0.4f, 0.1f, 0.1f, 0.05f);
    r.send({2, 0, 10}, 4, 0.6f, 0.05f, 0.2f, 0.0f);
    EXPECT_EQ(r.dm->diamondsOnTheWay(), 7) << "none has appeared yet";
    r.w.run(0.5f);
    EXPECT_GT(r.gems(), 1u);
    EXPECT_EQ(r.dm->diamondsOnTheWay(), 7 - r.counter());
    r.w.run(2.0f);
    EXPECT_EQ(r.counter(), 7);
    EXPECT_EQ(r.gems(), 0u);
    EXPECT_EQ(r.dm->diamondsOnTheWay(), 0);
    // Punches from arrivals close together can overlap, and the icon must still come back to
    // exactly its own size.
    EXPECT_EQ(r.at("Hud/Icon").localScale(), Vec3(1.0f));
}

// The cases lie around the slider's maximum of 100: 99 is not full, 100 is, and 140 is treated the
// same way. The full chest and the OPEN label take the place of the empty chest, slider, gem and
// count.
TEST(ChestMeter, ShowsTheFullChestFromItsMaximumOn) {
    const struct {
        int stored;
        bool full;
    } cases[] = {{100, true}, {140, true}, {99, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Rewards r(1, c.stored);
        ASSERT_TRUE(r.dm);
        // The count is written to the label even when a full chest hides it.
        EXPECT_EQ(r.at("Hud/Stored").get<Text>()->text, std::to_string(c.stored));
        EXPECT_EQ(r.at("Hud/Chest").get<Image>()->sprite, c.full ? "star" : "rounded");
        EXPECT_EQ(r.shown("Hud/Chest/Full"), c.full);
        EXPECT_EQ(r.shown("Hud/Open"), c.full);
        for (const char* part : {"Hud/Chest/Empty", "Hud/Slider", "Hud/Gem", "Hud/Stored"})
            EXPECT_EQ(r.shown(part), !c.full) << part;
        EXPECT_EQ(r.dm->punchScaled, c.full);
        // A full chest pulses without pause: a new punch follows each one.
        float largest = 1.0f;
        // 90 frames are 1.5 s, the length of three punches of 0.5 s, so a chest that pulsed only
        // once would no longer be marked as punching at the end.
        for (int i = 0; i < 90; ++i) {
            r.w.frame(kDt);
            largest = std::max(largest, r.at("Hud/Chest").localScale().x);
        }
        EXPECT_EQ(largest > 1.05f, c.full);
        EXPECT_EQ(r.dm->punchScaled, c.full);
    }
}

// The store and the slider part ways here: the stored count drops to zero in the call itself,
// while the slider takes about a second to follow.
TEST(ChestMeter, EmptyingStoresZeroAtOnceAndRunsTheSliderDown) {
    Rewards r(1, 100);
    ASSERT_TRUE(r.dm);
    Slider& slider = *r.at("Hud/Slider").get<Slider>();
    ASSERT_TRUE(r.dm->call("EmptyChest"));
    // The default of -1 tells a stored zero from a missing entry.
    EXPECT_EQ(r.w.store().getInt("Diamond", -1), 0);
    r.w.frame(kDt);
    EXPECT_FALSE(r.shown("Hud/Open"));
    EXPECT_TRUE(r.shown("Hud/Slider"));
    // Halfway through the slider must be strictly between its ends, which shows that it runs down
    // and does not jump. After 0.6 s more it rests at exactly zero.
    r.w.run(0.5f);
    EXPECT_GT(slider.value(), 0.0f);
    EXPECT_LT(slider.value(), 100.0f);
    r.w.run(0.6f);
    EXPECT_EQ(slider.value(), 0.0f);

    // Filling it up is only a show: the stored count decides, so the chest never opens.
    ASSERT_TRUE(r.dm->call("FillUpChest"));
    bool opened = false;
    float highest = 0.0f;
    for (int i = 0; i < 80; ++i) {
        r.w.frame(kDt);
        // Gathered over every frame, so that a chest opening for a single frame would be noticed
        // too.
        opened |= r.shown("Hud/Open");
        highest = std::max(highest, slider.value());
    }
    EXPECT_FALSE(opened);
    EXPECT_GT(highest, 90.0f);
    EXPECT_EQ(r.w.store().getInt("Diamond", -1), 0);
}

// Level 0 starts with 100 coins and level 1 with none. The store is then written directly, without
// telling the manager, and the label has to show 250 after one frame.
TEST(Counters, TheFirstLevelGrantsCoinsAtEveryStartAndTheLabelFollowsTheStore) {
    for (const int level : {0, 1}) {
        SCOPED_TRACE(level);
        Rewards r(level);
        ASSERT_TRUE(r.dm);
        const int coins = level == 0 ? 100 : 0;
        EXPECT_EQ(r.w.store().getInt("Coin", 0), coins);
        EXPECT_EQ(r.at("Hud/Coins").get<Text>()->text, std::to_string(coins));
        r.w.store().setInt("Coin", 250);
        r.w.frame(kDt);
        EXPECT_EQ(r.at("Hud/Coins").get<Text>()->text, "250");
    }
}

// This scene has no DiamondManager, so the text can only come from the ChestManager. Showing the
// count must leave the stored 42 as it is.
TEST(Counters, TheChestManagerShowsTheStoredDiamondsAtStart) {
    World w;
    registerGameTypes(w);
    w.store().setInt("Diamond", 42);
    ASSERT_TRUE(loadSceneFromString(w, R"({"objects": [
        {"name": "Label", "components": {"UiRect": {}, "Text": {}}},
        {"name": "Chest", "components": {"ChestManager": {"chestText": "Label"}}}]})",
                                    "chest.json"));
    w.frame(kDt);
    EXPECT_EQ(w.scene().findByPath("Label")->get<Text>()->text, "42");
    EXPECT_EQ(w.store().getInt("Diamond", -1), 42);
}

}  // namespace
}  // namespace th

// The bot on the test scene: what it sees, how it drags, and what it makes of a small heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bot/bot.h"
#include "game/game_types.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/physics/collider.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::string kScene = std::string(TENHEAP_ASSETS_DIR) + "/scenes/test_scene.json";

struct Heap {
    World w;
    bool loaded = false;
    ScriptedInput input;

    // The test scene with only the named pieces left in its heap.
    explicit Heap(const std::set<std::string>& keep) {
        registerGameTypes(w.types());
        loaded = loadScene(w, kScene);
        if (!loaded) return;
        for (const ObjectRef& o : w.scene().findByPath("Heap")->children())
            if (!keep.count(o->name())) w.scene().destroy(o);
        w.input().setSource(&input);
        w.run(1.0f);
    }
    ObjectRef piece(const std::string& name) { return w.scene().findByPath("Heap/" + name); }
    std::vector<std::string> free() {
        std::vector<std::string> names;
        for (const SeenPiece& p : lookAt(w).free) names.push_back(p.object->name());
        std::sort(names.begin(), names.end());
        return names;
    }
    int slotted(const std::string& name) {
        const auto* sm = w.scene().findByPath("SlotArea")->get<SlotManager>();
        for (int n = 1; n <= 3; ++n)
            if (sm->slot(n)->thisSlotsObject == piece(name)) return n;
        return 0;
    }
    // Runs the bot until `seconds` of game time have passed.
    void play(Bot& bot, float seconds) {
        const double until = w.time().time + seconds;
        while (w.time().time < until) {
            bot.tick();
            w.frame(kDt);
        }
    }
};

TEST(BotSight, SeesFaceValuesAndFamiliesOfTheReachablePiecesOnly) {
    Heap h({"F1_4", "F1_6", "F2_1"});
    ASSERT_TRUE(h.loaded);
    const View v = lookAt(h.w);
    ASSERT_TRUE(v.slotsFound);
    EXPECT_LT(v.slotPoints[0].x, v.slotPoints[1].x);
    EXPECT_LT(v.slotPoints[1].x, v.slotPoints[2].x);
    ASSERT_EQ(v.free.size(), 3u);
    std::map<std::string, SeenPiece> seen;
    for (const SeenPiece& p : v.free) seen[p.object->name()] = p;
    EXPECT_EQ(seen["F1_4"].value, 4);
    EXPECT_EQ(seen["F2_1"].value, 1);
    EXPECT_EQ(seen["F1_4"].look, seen["F1_6"].look);
    EXPECT_NE(seen["F1_4"].look, seen["F2_1"].look);

    // A piece laid under another is drawn but cannot be picked up until the top one goes.
    const ObjectRef four = h.piece("F1_4");
    const ObjectRef six = h.piece("F1_6");
    six->setPosition(four->position() + Vec3(0.0f, 0.35f, 0.0f));
    six->setRotation(four->rotation());
    h.w.run(0.5f);
    EXPECT_EQ(h.free(), (std::vector<std::string>{"F1_6", "F2_1"}));
    EXPECT_EQ(lookAt(h.w).piecesShown, 3);
}

TEST(BotPlay, ClearsASmallHeapWithAKnownAnswerAtItsPace) {
    // Tens: 4 + 6 and 7 + 3 of family 1, 1 + 9 of family 2; the 5 has no partner.
    Heap h({"F1_4", "F1_6", "F1_7", "F1_3", "F2_1", "F2_9", "F2_5"});
    ASSERT_TRUE(h.loaded);
    Bot bot(h.w, h.input, *BotPace::preset("typical"), 1);
    std::multiset<std::multiset<int>> merged;
    bot.onMerge = [&](const BotMerge& m) {
        merged.insert(std::multiset<int>(m.values.begin(), m.values.end()));
    };
    std::string said;
    bot.onSay = [&](const std::string& line) { said += line + "\n"; };
    double firstMerge = -1.0;
    const double start = h.w.time().time;
    while (h.w.time().time < start + 20.0 && merged.size() < 3) {
        bot.tick();
        h.w.frame(kDt);
        if (firstMerge < 0 && !merged.empty()) firstMerge = h.w.time().time - start;
    }
    EXPECT_EQ(merged, (std::multiset<std::multiset<int>>{{4, 6}, {3, 7}, {1, 9}}));
    EXPECT_EQ(bot.stats().merges, 3) << said;
    EXPECT_EQ(bot.stats().placed, 6);
    EXPECT_EQ(bot.stats().bounces, 0);
    ASSERT_EQ(h.w.scene().findAllWithTag("Number").size(), 1u);
    EXPECT_EQ(h.w.scene().findAllWithTag("Number").front()->name(), "F2_5");
    // Two pieces at one a second, each after its reaction delay: not faster than a person.
    EXPECT_GE(firstMerge, 2 * 0.35 + 1.0);
}

TEST(BotPlay, NeverReachesAPieceUnderAFixedLid) {
    Heap h({"F1_4", "F1_6", "F2_9"});
    ASSERT_TRUE(h.loaded);
    EXPECT_EQ(h.free(), (std::vector<std::string>{"F1_4", "F1_6", "F2_9"}));
    // A fixed slab over the 9: no ray from the camera reaches its top any more.
    const ObjectRef nine = h.piece("F2_9");
    ObjectRef lid = h.w.scene().create("Lid");
    lid->setPosition(nine->position() + Vec3(0.0f, 0.6f, 0.0f));
    lid->setLocalScale(Vec3(1.6f, 0.1f, 1.6f));
    lid->add<Collider>();
    lid->add<MeshRenderer>();
    h.w.frame(kDt);  // the bot sees the world as the last step left it: the lid is in it from here
    const uint64_t four = h.piece("F1_4")->id();
    Bot bot(h.w, h.input, *BotPace::preset("fast"), 1);
    h.play(bot, 6.0f);
    ASSERT_TRUE(nine);
    EXPECT_FALSE(bot.reached().count(nine->id()));
    EXPECT_TRUE(bot.reached().count(four));
    EXPECT_EQ(bot.stats().merges, 1);
}

// The bot looks with rays between the physics steps; a replay of its input, which does not
// look, must still see the same game (drags scale, lift and turn pieces and change their
// constraints between steps, the moments at which a look would apply them early).
TEST(BotSight, LookingChangesNothingInTheGame) {
    const std::set<std::string> pieces = {"F1_4", "F1_6", "F1_7", "F1_3", "F2_1", "F2_9"};
    Heap played(pieces), replayed(pieces);
    ASSERT_TRUE(played.loaded && replayed.loaded);
    replayed.w.input().setSource(nullptr);
    Bot bot(played.w, played.input, *BotPace::preset("fast"), 3);
    int events = 0;
    for (int i = 0; i < 480; ++i) {
        bot.tick();
        played.w.frame(kDt);
        for (const InputEvent& e : played.w.input().frameEvents()) {
            replayed.w.input().push(e);
            ++events;
        }
        replayed.w.frame(kDt);
    }
    EXPECT_GE(bot.stats().placed, 2);
    EXPECT_GT(events, 20);
    for (const ObjectRef& o : played.w.scene().findAllWithTag("Number")) {
        const ObjectRef twin = replayed.piece(o->name());
        ASSERT_TRUE(twin) << o->name();
        EXPECT_EQ(o->position(), twin->position()) << o->name();
        EXPECT_EQ(o->rotation(), twin->rotation()) << o->name();
    }
}

TEST(BotPace, PresetsGetSlowerFromFastToSlow) {
    const auto slow = BotPace::preset("slow"), typical = BotPace::preset("typical"),
               fast = BotPace::preset("fast");
    ASSERT_TRUE(slow && typical && fast);
    EXPECT_FALSE(BotPace::preset("medium"));
    EXPECT_LT(slow->piecesPerSecond, typical->piecesPerSecond);
    EXPECT_LT(typical->piecesPerSecond, fast->piecesPerSecond);
    EXPECT_GT(slow->reactionDelay, fast->reactionDelay);
    for (const auto& p : {*slow, *typical, *fast})
        EXPECT_LE(p.reactionDelay + p.carrySeconds(), 1.0f / p.piecesPerSecond + 0.26f) << p.name;
}

// A new player who does only what the first tutorial shows: the bot at its slow pace, following
// the hand and nothing else, from the press of Play. It makes its first ten within the first
// half-minute and clears the level.
TEST(BotFollowingTheHand, ClearsTheFirstTutorialAndMakesATenEarly) {
    World w;
    ScriptedInput input;
    registerGameTypes(w.types());
    ASSERT_TRUE(loadScene(w, std::string(TENHEAP_ASSETS_DIR) + "/scenes/game.json"));
    w.input().setSource(&input);
    const UiHitTester hits(w);
    w.setPointerBlocker(&hits);
    w.frame(kDt);
    Bot bot(w, input, *BotPace::preset("slow"), 7);
    bot.followHand = true;
    ASSERT_TRUE(bot.press("HideMainMenu"));
    double pressed = -1.0, firstMerge = -1.0;
    const auto* slots = w.scene().findByPath("SlotArea")->get<SlotManager>();
    for (bool started = false; w.time().time < 120.0;) {
        bot.tick();
        w.frame(kDt);
        if (pressed < 0.0 && !w.scene().findByPath("Canvas/MainMenu")->activeSelf())
            pressed = w.time().time;
        if (firstMerge < 0.0 && slots->merges() > 0) firstMerge = w.time().time;
        const bool pieces = !w.scene().findAllWithTag("Number").empty();
        if (started && !pieces) break;
        started = started || pieces;
    }
    ASSERT_GE(pressed, 0.0);
    ASSERT_GE(firstMerge, 0.0) << "no ten made";
    const double toFirst = firstMerge - pressed;
    std::printf(
        "level 0, slow pace, following the hand: first ten %.2f s after Play, cleared "
        "after %.2f s, %d merges, %d taken back\n",
        toFirst, w.time().time - pressed, bot.stats().merges, bot.stats().takenBack);
    RecordProperty("secondsToFirstTen", std::to_string(toFirst));
    EXPECT_LT(toFirst, 30.0);
    EXPECT_TRUE(w.scene().findAllWithTag("Number").empty());
}

}  // namespace
}  // namespace th

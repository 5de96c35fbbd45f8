// Merges on the game scene: the flights of the four merge operations, the door animation with its
// ten model, particles and payout, the multiplier line's drain, and a level cleared by play.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/flow/ui_manager.h"
#include "game/level/decimal_text.h"
#include "game/pieces/number.h"
#include "game/rewards/diamond_manager.h"
#include "game/slots/test_play.h"
#include "platform/ui/ui.h"

namespace th::test {
namespace {

// The game scene.
class Merge : public Play {
  public:
    Merge() : Play("scenes/game.json") {}

    struct Laid {
        int family, digit, slot;
    };
    // Pieces lying on their slots, recorded by the slots' rays. The slot manager looks away while
    // they land, so that it does not take them into the first free slot instead.
    std::vector<ObjectRef> lay(std::initializer_list<Laid> pieces) {
        std::vector<ObjectRef> laid;
        manager().setEnabled(false);
        for (const Laid& l : pieces)
            laid.push_back(
                spawn(l.family, l.digit, at("Slots/Slot" + std::to_string(l.slot)).position()));
        w.run(0.3f);
        for (const ObjectRef& piece : laid) drag(piece).hasPlacedToSlot = true;
        manager().setEnabled(true);
        return laid;
    }
    // Copies of a template that are in play (not the template itself).
    size_t live(const std::string& name) {
        size_t n = 0;
        w.scene().visit([&](Object& o) { n += o.name() == name; });
        return n;
    }
    int diamonds() {
        return parseDecimal(at("Canvas/Hud/Diamonds/Count").get<Text>()->text).value();
    }
    std::string multiplier() { return at("Multiplier/Value").get<WorldText>()->text; }
    float line() { return at("Canvas/Hud/MultiplierLine/Fill").get<Image>()->fillAmount; }
    // The whole door animation, from its start to its finish callback.
    float doorSeconds() {
        const SlotManager& m = manager();
        return 2 * m.doorOpenCloseTime + m.waitBeforeFallTime + m.sumScaleDownTime;
    }
};

TEST(Merge, TheGameSceneAuthorsEveryPartOfAMerge) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    for (const std::string& line : p.w.log().since(0))
        EXPECT_EQ(line.find("SlotManager on"), std::string::npos) << line;
    // A ten model for every family a piece template carries, and for "no family".
    const SlotManager& m = p.manager();
    for (int family = 0; family <= 4; ++family) {
        ASSERT_LT(static_cast<size_t>(family), m.tenModels.size());
        EXPECT_TRUE(m.tenModels[static_cast<size_t>(family)].model) << family;
    }
    EXPECT_TRUE(p.at("Piece4_9").get<Number>());
}

TEST(Merge, APairInSlotsOneAndTwoFliesTheFirstPieceAndPaysTheMultiplier) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    m.modelID = 2;
    const auto laid = p.lay({{2, 4, 1}, {2, 6, 2}});
    const ObjectRef four = laid[0], six = laid[1];
    ASSERT_EQ(p.slot(1).thisSlotsObject, four);
    ASSERT_EQ(p.slot(2).thisSlotsObject, six);
    const Vec3 sixAt = six->position();
    const Vec3 center = p.at("AnimationCenter").position();
    const float startGap = glm::distance(four->position(), center);
    const size_t haptics = p.hapticCursor();

    ASSERT_TRUE(m.call("SumAnimationForSlot1Slot2"));
    EXPECT_TRUE(m.sumOnce);
    EXPECT_TRUE(four->get<Collider>()->isTrigger);
    EXPECT_EQ(four->get<RigidBody>()->constraints(), RigidbodyConstraints::FreezeAll);
    m.call("SumAnimationForSlot1Slot2");  // a second call while the merge runs changes nothing
    p.w.run(m.moveToCenterTime * 0.5f);
    ASSERT_TRUE(four && six);
    EXPECT_LT(glm::distance(four->position(), center), startGap * 0.7f);
    EXPECT_NEAR(glm::distance(six->position(), sixAt), 0.0f, 0.02f) << "the slot-2 piece stays";
    EXPECT_FALSE(six->get<Collider>()->isTrigger);

    p.w.run(m.moveToCenterTime * 0.5f + 2 * kDt);
    EXPECT_FALSE(four);
    EXPECT_FALSE(six);
    EXPECT_FALSE(m.sumOnce);
    EXPECT_EQ(m.modelID, 0);
    EXPECT_EQ(p.live("Ten2"), 1u) << "the ten model of the merged family";
    EXPECT_EQ(p.w.pools().liveCount("Particles"), 2u);
    EXPECT_EQ(p.multiplier(), "2");
    EXPECT_EQ(p.hapticsSince(haptics, HapticType::Success), 1u);

    p.w.run(p.doorSeconds() + 0.1f);
    EXPECT_EQ(p.diamonds(), 1);
    EXPECT_EQ(p.live("Ten2"), 0u);
    EXPECT_EQ(p.w.pools().liveCount("Particles"), 0u);
    EXPECT_NEAR(p.at("Gate/Door2").position().x, m.door2Close, 1e-4f);
    EXPECT_GT(p.line(), 0.5f);
}

// A merge of slots 1 and 3 leaves the slot-3 record to the slot's ray or to the close callback,
// and a door animation that finds no family takes it from that record.
TEST(Merge, ASlotOneThreeMergeLeavesTheSlotThreeRecordUntilTheDoorsClose) {
    for (const bool familyLost : {false, true}) {
        SCOPED_TRACE(familyLost ? "family reset during the flight" : "family kept");
        Merge p;
        ASSERT_TRUE(p.loaded);
        SlotManager& m = p.manager();
        m.modelID = 3;
        const auto laid = p.lay({{3, 1, 1}, {3, 9, 3}});
        const ObjectRef one = laid[0], nine = laid[1];
        ASSERT_EQ(p.slot(3).thisSlotsObject, nine);
        p.slot(3).setEnabled(false);  // only the merge writes its record now

        m.SumAnimationForSlot1Slot3();
        EXPECT_TRUE(nine->get<Collider>()->isTrigger);
        if (familyLost) m.modelID = 0;
        p.w.run(m.moveToCenterTime + 2 * kDt);
        EXPECT_FALSE(one);
        EXPECT_FALSE(nine);
        EXPECT_FALSE(p.slot(1).isFull);
        EXPECT_FALSE(p.slot(2).isFull);
        EXPECT_TRUE(p.slot(3).isFull);
        EXPECT_EQ(p.live("Ten3"), 1u);

        p.w.run(p.doorSeconds() - m.doorOpenCloseTime);
        EXPECT_FALSE(p.slot(3).isFull) << "emptied by the close callback";
    }
}

// Each merge operation: which pieces fly to the centre (the slot-2 piece never does) and which
// records its flights empty; slot rays are off, so only the merge writes the records.
TEST(Merge, EachOperationFliesItsPiecesAndEmptiesItsRecords) {
    const struct {
        const char* operation;
        std::array<int, 3> digits;  // 0: empty slot
        std::array<bool, 3> flies;
        std::array<bool, 3> fullAfter;
    } cases[] = {
        {"SumAnimationForSlot1Slot2", {3, 7, 0}, {true, false, false}, {false, false, false}},
        {"SumAnimationForSlot2Slot3", {0, 2, 8}, {false, false, true}, {false, false, false}},
        {"SumAnimationForSlot1Slot3", {5, 0, 5}, {true, false, true}, {false, false, true}},
        {"SumAnimationForSlot1Slot2Slot3", {2, 3, 5}, {true, false, true}, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        Merge p;
        ASSERT_TRUE(p.loaded);
        SlotManager& m = p.manager();
        m.modelID = 4;
        std::array<ObjectRef, 3> pieces;
        for (int n = 0; n < 3; ++n)
            if (c.digits[n]) pieces[n] = p.lay({{4, c.digits[n], n + 1}})[0];
        std::array<Vec3, 3> from;
        for (int n = 0; n < 3; ++n) {
            if (pieces[n]) from[n] = pieces[n]->position();
            p.slot(n + 1).setEnabled(false);
        }
        ASSERT_TRUE(m.call(c.operation));
        p.w.run(m.moveToCenterTime * 0.5f);
        for (int n = 0; n < 3; ++n) {
            if (!pieces[n]) continue;
            EXPECT_EQ(glm::distance(pieces[n]->position(), from[n]) > 0.1f, c.flies[n]) << n;
        }
        p.w.run(m.moveToCenterTime * 0.5f + 2 * kDt);
        for (int n = 0; n < 3; ++n) {
            EXPECT_FALSE(pieces[n]) << n;
            EXPECT_EQ(p.slot(n + 1).isFull, c.fullAfter[n]) << n;
        }
        EXPECT_EQ(p.live("Ten4"), 1u);
    }
}

TEST(Merge, AMergeWhosePatternIsGoneOrWhosePieceIsGoneDoesNothing) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    m.modelID = 1;
    const auto laid = p.lay({{1, 4, 1}, {1, 5, 2}});
    const ObjectRef four = laid[0], five = laid[1];
    m.SumAnimationForSlot2Slot3();  // slots 1 and 2 are full, not 2 and 3
    m.SumAnimationForSlot1Slot2Slot3();
    EXPECT_FALSE(m.sumOnce);
    p.slot(2).setEnabled(false);
    p.w.scene().destroyImmediate(five);  // the record of slot 2 still reads full
    m.SumAnimationForSlot1Slot2();
    EXPECT_FALSE(m.sumOnce);
    p.w.run(0.5f);
    EXPECT_TRUE(four);
    EXPECT_EQ(p.live("Ten1"), 0u);
}

// A piece put in a slot while the ten model spins still lies there when the doors close: the close
// empties only the records whose pieces are gone, so the next piece to come in takes a free slot
// instead of being placed onto it.
TEST(Merge, TheDoorsClosingKeepTheRecordOfAPieceStillInItsSlot) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    m.modelID = 2;
    p.lay({{2, 4, 2}, {2, 6, 3}});
    m.SumAnimationForSlot2Slot3();
    p.w.run(m.moveToCenterTime + 2 * kDt);
    ASSERT_EQ(p.live("Ten2"), 1u);
    const ObjectRef five = p.lay({{2, 5, 1}})[0];
    ASSERT_EQ(p.slot(1).thisSlotsObject, five);
    ObjectRef ten;
    p.w.scene().visit([&](Object& o) {
        if (o.name() == "Ten2") ten = o.ref();
    });

    // The frame in which the shrink ends and the close callback runs.
    while (ten && ten->localScale().x > 0.0f) p.w.frame(kDt);
    ASSERT_TRUE(ten);
    EXPECT_EQ(p.slot(1).thisSlotsObject, five);
    EXPECT_FALSE(p.slot(2).isFull);
    EXPECT_FALSE(p.slot(3).isFull);

    const ObjectRef three = p.spawn(2, 3, kOverSlots);
    p.w.run(1.0f);
    const Vec3 two = p.at("Slots/Slot2").position();
    EXPECT_EQ(p.slot(1).thisSlotsObject, five);
    EXPECT_EQ(p.slot(2).thisSlotsObject, three);
    EXPECT_LT(glm::distance(Vec2(three->position().x, three->position().z), Vec2(two.x, two.z)),
              0.1f);
}

TEST(Merge, OverlappingDoorAnimationsEachFinishTheirOwnTenModelAndParticles) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    // The particle effects in play, of the two kinds the merge spawns.
    auto effects = [&p] {
        std::vector<ObjectRef> shown;
        p.w.scene().visit([&](Object& o) {
            if (o.activeSelf() && (o.name() == "SumParticle" || o.name() == "SumParticle2"))
                shown.push_back(o.ref());
        });
        return shown;
    };
    m.modelID = 1;
    m.DoorAnimation();
    const std::vector<ObjectRef> first = effects();
    EXPECT_EQ(first.size(), 2u);
    p.w.run(0.5f);
    m.modelID = 4;
    m.DoorAnimation();
    p.w.frame(kDt);
    EXPECT_EQ(p.live("Ten1"), 1u);
    EXPECT_EQ(p.live("Ten4"), 1u);
    EXPECT_EQ(p.w.pools().liveCount("Particles"), 4u);

    p.w.run(p.doorSeconds() - 0.5f + 0.1f);  // the first has finished, the second not
    EXPECT_EQ(p.live("Ten1"), 0u);
    EXPECT_EQ(p.live("Ten4"), 1u);
    EXPECT_EQ(p.w.pools().liveCount("Particles"), 2u);
    for (const ObjectRef& e : first) EXPECT_FALSE(e->activeSelf()) << "back in the pool";
    p.w.run(0.5f);
    EXPECT_EQ(p.live("Ten4"), 0u);
    EXPECT_EQ(p.w.pools().liveCount("Particles"), 0u);
    EXPECT_EQ(p.multiplier(), "3");
    EXPECT_EQ(p.diamonds(), 1 + 2);
}

TEST(Merge, ASecondMergeWithinTheDrainPaysTheRaisedMultiplier) {
    const struct {
        float gap;
        int paid;
    } cases[] = {{9.0f, 2}, {11.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        Merge p;
        ASSERT_TRUE(p.loaded);
        SlotManager& m = p.manager();
        m.modelID = 1;
        m.DoorAnimation();
        p.w.run(c.gap);
        m.modelID = 1;
        m.DoorAnimation();
        p.w.run(3.0f);
        EXPECT_EQ(p.diamonds(), 1 + c.paid);
        EXPECT_EQ(p.multiplier(), std::to_string(c.paid + 1));
    }
}

TEST(MultiplierLine, DrainsOverTheTimeOfItsMultiplier) {
    const struct {
        int paid;
        float drain;  // 0: no drain
        const char* shown;
    } cases[] = {{1, 10, "2"}, {2, 10, "3"}, {3, 8, "4"}, {5, 8, "6"},
                 {6, 6, "7"},  {7, 6, "7"},  {9, 6, "7"}, {0, 0, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paid);
        Merge p;
        ASSERT_TRUE(p.loaded);
        p.at("Multiplier/Value").get<WorldText>()->text = "5";
        p.manager().FillMultiplierLine(c.paid);
        EXPECT_EQ(p.multiplier(), c.shown);
        p.w.frame(kDt);
        EXPECT_NEAR(p.line(), 1.0f, 0.01f);
        const float end = c.drain > 0 ? c.drain : 12.0f;
        p.w.run(end - 0.1f);
        EXPECT_EQ(p.multiplier(), c.shown);
        p.w.run(0.2f);
        EXPECT_EQ(p.multiplier(), c.drain > 0 ? "1" : c.shown);
        EXPECT_NEAR(p.line(), c.drain > 0 ? 0.0f : 1.0f, 1e-4f);
    }
}

TEST(MultiplierLine, ADrainCutShortNeverShowsOne) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    m.FillMultiplierLine(1);
    p.w.run(5.0f);
    m.FillMultiplierLine(2);
    p.w.run(9.8f);  // well past the end of the first drain
    EXPECT_EQ(p.multiplier(), "3");
    p.w.run(0.3f);
    EXPECT_EQ(p.multiplier(), "1");

    m.FillMultiplierLine(4);
    p.w.run(2.0f);
    m.killMultiplierMotion();
    EXPECT_EQ(p.multiplier(), "1");
    p.w.frame(kDt);
    EXPECT_EQ(p.line(), 0.0f);
    m.FillMultiplierLine(1);
    p.w.run(9.0f);  // the killed drain would have ended here
    EXPECT_EQ(p.multiplier(), "2");
}

TEST(MultiplierLine, ThePausePanelHoldsTheDrain) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    Object& pause = p.at("Canvas/PauseMenu");
    p.manager().FillMultiplierLine(1);
    p.w.run(4.0f);
    const float held = p.line();
    pause.setActive(true);
    p.w.run(5.0f);
    EXPECT_NEAR(p.line(), held, 0.01f);
    pause.setActive(false);
    p.w.run(5.8f);  // 14.8 s after the refill, 9.8 s of them unpaused
    EXPECT_EQ(p.multiplier(), "2");
    p.w.run(0.4f);
    EXPECT_EQ(p.multiplier(), "1");
}

// The pieces of `free` that, added to `held` (the values already in the slots), make a pair or a
// triple of ten; empty when none do.
std::vector<ObjectRef> completingTen(const std::vector<int>& held,
                                     const std::vector<std::pair<ObjectRef, int>>& free) {
    int sum = 0;
    for (int v : held) sum += v;
    const size_t n = free.size();
    for (size_t i = 0; i < n && !held.empty(); ++i)
        if (sum + free[i].second == 10) return {free[i].first};
    for (size_t i = 0; i < n && held.size() < 2; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const int two = sum + free[i].second + free[j].second;
            if (two == 10) return {free[i].first, free[j].first};
            for (size_t k = j + 1; k < n && held.empty(); ++k)
                if (two + free[k].second == 10)
                    return {free[i].first, free[j].first, free[k].first};
        }
    return {};
}

TEST(MergePlay, ALevelClearedByDragsBanksTheDiamondsItPaid) {
    Merge p;
    ASSERT_TRUE(p.loaded);
    p.w.store().setInt("Level", 4);  // one family, two ten-sets
    p.w.frame(kDt);
    Button* play = p.at("Canvas/MainMenu/PlayButton").get<Button>();
    ASSERT_TRUE(play && play->click());
    p.w.run(2.5f);  // the heap is dropped and settles
    UIManager& flow = *p.at("GameFlow").get<UIManager>();
    const Vec3 overSlots = p.at("SlotArea").position() + Vec3(0.0f, 0.5f, 0.0f);
    const size_t pieces = p.w.scene().findAllWithTag("Number").size();
    ASSERT_GE(pieces, 4u);

    // A player who looks at the slots, picks a piece that completes a ten and can be pressed
    // (nothing lies over it), and drags it over the slot area.
    int paid = 0, merges = 0;
    for (int move = 0; move < 24 && !p.w.scene().findAllWithTag("Number").empty(); ++move) {
        std::vector<int> held;
        std::vector<ObjectRef> slotted;
        for (int n = 1; n <= 3; ++n)
            if (const ObjectRef piece = p.slot(n).thisSlotsObject) {
                held.push_back(piece->get<Number>()->numberValue);
                slotted.push_back(piece);
            }
        std::vector<std::pair<ObjectRef, int>> free;
        const Camera& camera = *p.w.mainCamera();
        for (const ObjectRef& piece : p.w.scene().findAllWithTag("Number")) {
            if (std::find(slotted.begin(), slotted.end(), piece) != slotted.end()) continue;
            const auto hit = p.w.physics().raycast(
                camera.screenPointToRay(p.screenOf(p.grabPoint(piece)), p.w.screenSize()));
            if (hit && hit->object == piece)
                free.emplace_back(piece, piece->get<Number>()->numberValue);
        }
        const std::vector<ObjectRef> plan = completingTen(held, free);
        const bool last = plan.size() == 1;
        const int shown = parseDecimal(p.multiplier()).value();
        p.carry(plan[0], overSlots);
        p.release();
        p.w.run(0.6f);
        if (last) {
            p.w.run(1.0f);  // the merge
            paid += shown;
            ++merges;
        }
    }
    EXPECT_TRUE(p.w.scene().findAllWithTag("Number").empty());
    EXPECT_GE(merges, 2);
    EXPECT_GT(paid, merges) << "quick merges pay the raised multiplier";
    p.w.run(2.0f);  // the last diamonds land, and the panel opens
    EXPECT_TRUE(flow.levelClearedMenu->activeInHierarchy());
    // The level's clear bonus joins what the merges paid.
    const int won = paid + flow.levelSettings->get<LevelSettings>()->perLevelOptions[4].clearBonus;
    EXPECT_EQ(p.diamonds(), won);
    EXPECT_EQ(flow.levelClearedDiamondText->text, std::to_string(won));

    Button* next = p.at("Canvas/LevelCleared/NextButton").get<Button>();
    ASSERT_TRUE(next && next->click());
    EXPECT_EQ(p.w.store().getInt("Diamond", 0), won);
    EXPECT_EQ(p.w.store().getInt("Level", 0), 5);
}

}  // namespace
}  // namespace th::test

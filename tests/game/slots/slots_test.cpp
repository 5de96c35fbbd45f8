// The slots, the sum detection and the slot manager's placement and refusal, played on the test
// scene through the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "game/slots/test_play.h"
#include "platform/ui/ui.h"

namespace th::test {
namespace {

// Plays pieces into the slots and checks what follows in the slot records, the manager's family
// and flags, the sign, the haptics and the log. A piece let go over the area enters a slot record,
// the manager's fixedStep sums the records, and a ten of the current family schedules a merge by
// name, while a sum that cannot become ten raises the sign. modelID ties these steps together: 0
// means no family is chosen, and the first piece to come sets it. Some tests isolate one part by
// filling records by hand or by disabling the manager. Each test builds its own world, so nothing
// carries over between them. Log texts are matched as written, so the constants must change
// together with the manager's messages.
constexpr const char* kPairLine = "slot1 ve slot 2 dolu toplama işlemi yap";
constexpr const char* kTripleLine = "slot1,slot2 ve slot 3 dolu toplama işlemi yap";
// The sum cases pick from this list by index, so its order matters: 0 is slots 1 and 2, 1 is slots
// 2 and 3, 2 is slots 1 and 3, and 3 is the triple. The three pairs share one log line, so only
// the scheduled name tells them apart.
constexpr std::array<const char*, 4> kMerges = {
    "SumAnimationForSlot1Slot2", "SumAnimationForSlot2Slot3", "SumAnimationForSlot1Slot3",
    "SumAnimationForSlot1Slot2Slot3"};

// Inside the slot area's trigger box (authored on SlotArea in the test scene).
bool insideSlotArea(Vec3 p) {
    // The z test is centred on -2.5, so it accepts -3.7 to -1.3. These bounds are a copy of the
    // authored box and must follow it when the scene changes.
    return std::abs(p.x) < 2.7f && p.y > 0.0f && p.y < 3.0f && std::abs(p.z + 2.5f) < 1.2f;
}

TEST(SlotPlay, PiecesGoIntoTheFirstFreeSlotAndATenSchedulesItsMerge) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef four = p.ref("Heap/F1_4");
    const ObjectRef six = p.ref("Heap/F1_6");

    // Held over the slot area, the first piece chooses the family but is not taken yet.
    p.carry(four, kOverSlots, 0.0f);
    // Gathered over every frame of the hold, since a look at the last frame alone would miss a
    // piece that was taken and let go again.
    bool takenWhileHeld = false;
    for (int i = 0; i < 36; ++i) {
        p.w.frame(kDt);
        takenWhileHeld |= p.slot(1).isFull || p.drag(four).hasPlacedToSlot;
    }
    EXPECT_FALSE(takenWhileHeld);
    EXPECT_TRUE(insideSlotArea(four->position()));
    EXPECT_EQ(p.manager().modelID, 1);
    EXPECT_TRUE(p.w.log().contains("1"));
    EXPECT_EQ(p.logCount("model aynı bir şey yap"), 0u);

    p.release();
    p.w.run(0.6f);
    EXPECT_GE(p.logCount("model aynı bir şey yap"), 1u);
    EXPECT_TRUE(p.drag(four).hasPlacedToSlot);
    EXPECT_EQ(p.slot(1).thisSlotsObject, four);
    // On the slot; its own weight may settle it a little onto the pad.
    const Vec3 offSlot = four->position() - p.at("Slots/Slot1").position();
    EXPECT_LT(glm::length(Vec2(offSlot.x, offSlot.z)), 0.05f);
    EXPECT_LT(std::abs(offSlot.y), 0.15f);

    // The second goes into slot 2; 4 + 6 of the current family is a ten: the line is written on
    // every physics step while the ten waits, and the merge starts 0.25 s after the first.
    p.carry(six, kOverSlots);
    p.release();
    // Both optionals stay empty until their event is seen, so the assertion after the loop also
    // catches a merge that never starts within the 60 frames.
    std::optional<double> firstPairLine, firstMerge;
    size_t linesBeforeMerge = 0;
    double fixedAtFirstLine = 0.0, fixedBeforeMerge = 0.0;
    for (int i = 0; i < 60 && !firstMerge; ++i) {
        const size_t cursor = p.w.log().cursor();
        // Read before the frame runs, so that the physics steps of the merge frame, whose log
        // lines are not counted, stay out of the expected number as well.
        const double fixedBefore = p.w.time().fixedTime;
        p.w.frame(kDt);
        // The merge is tested first so that its frame adds no lines. A piece that is already gone
        // counts as a merge too, since sumOnce is false again once the flight is over.
        if (p.manager().sumOnce || !four) {
            firstMerge = p.w.time().time;
            fixedBeforeMerge = fixedBefore;
        } else if (firstPairLine) {
            linesBeforeMerge += p.logCount(kPairLine, cursor);
        } else if (p.logCount(kPairLine, cursor)) {
            firstPairLine = p.w.time().time;
            // Read after the frame, because the lines of this first frame are not counted either.
            // Lines and steps then cover the same span: after the first line's frame and before
            // the merge's frame.
            fixedAtFirstLine = p.w.time().fixedTime;
        }
    }
    EXPECT_EQ(p.slot(2).thisSlotsObject, six);
    ASSERT_TRUE(firstPairLine && firstMerge);
    // Both times are read at the end of a frame, so the delay can only be measured to within one
    // frame.
    EXPECT_NEAR(*firstMerge - *firstPairLine, 0.25, kDt + 1e-4);
    const double steps = (fixedBeforeMerge - fixedAtFirstLine) / p.w.time().fixedDeltaTime;
    // Adding a half rounds to the nearest step: a quotient of 11.9999 gives 12, where a plain cast
    // would give 11.
    EXPECT_EQ(linesBeforeMerge, static_cast<size_t>(steps + 0.5));
}

// Sum detection over slot records set by hand, one physics step each.
struct SumCase {
    const char* name;
    std::array<int, 3> digits;    // 0: empty slot
    std::array<int, 3> families;  // of each piece
    int current;                  // SlotManager.modelID
    // Pieces destroyed after their record was filled, which leaves a full slot whose piece is
    // gone.
    std::array<bool, 3> destroyed;
    const char* merge;  // the delayed call scheduled, or null
    const char* line;   // the log line written, or null
    // Expected both for the manager's not10ShownOnce flag and for the sign being active.
    bool not10;
};

class SumDetection : public testing::TestWithParam<SumCase> {};

TEST_P(SumDetection, FollowsTheSlotPatterns) {
    const SumCase& c = GetParam();
    Play p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    m.modelID = c.current;
    for (int n = 0; n < 3; ++n) {
        if (!c.digits[n]) continue;
        // The pieces stand aside at x 3.5, beyond the area's 2.7, and one unit apart in z (-6, -5,
        // -4). The records come from fill alone, not from where the pieces lie.
        const ObjectRef piece = p.spawn(c.families[n], c.digits[n], {3.5f, 0.3f, -6.0f + n});
        p.slot(n + 1).fill(piece);
        if (c.destroyed[n]) p.w.scene().destroyImmediate(piece);
    }
    const size_t cursor = p.w.log().cursor();
    // One direct step instead of a world frame: the slot rays get no chance to rewrite the
    // hand-made records, and a scheduled merge is still waiting when it is looked up.
    m.fixedStep();

    // All four names are checked, so a case fails on a wrong or additional merge as well as on a
    // missing one. The null test comes first because a std::string must not be built from a null
    // pointer.
    for (const char* merge : kMerges)
        EXPECT_EQ(p.w.scheduler().isInvoking(m, merge), c.merge && std::string(c.merge) == merge)
            << merge;
    EXPECT_EQ(p.logCount(kPairLine, cursor), c.line && std::string(c.line) == kPairLine ? 1u : 0u);
    EXPECT_EQ(p.logCount(kTripleLine, cursor),
              c.line && std::string(c.line) == kTripleLine ? 1u : 0u);
    EXPECT_EQ(m.not10ShownOnce, c.not10);
    EXPECT_EQ(p.sign().object().activeSelf(), c.not10);
}

constexpr std::array<bool, 3> kLive{false, false, false};

// A pair below ten waits, since a third piece may complete it: 3 + 4 = 7 shows nothing. With three
// slots full no piece can be added, so 2 + 3 + 4 = 9 raises the sign just as 5 + 4 + 3 = 12 does.
// Family matters only for a ten: 4 + 6 of families 1 and 2 neither merges nor raises the sign,
// while 9 + 5 = 14 raises it across families. A destroyed piece silences its pattern altogether,
// even for 7 + 5. The case names become test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SumDetection,
    testing::Values(
        SumCase{"Pair12Ten", {4, 6, 0}, {1, 1, 0}, 1, kLive, kMerges[0], kPairLine, false},
        SumCase{"Pair23Ten", {0, 4, 6}, {0, 1, 1}, 1, kLive, kMerges[1], kPairLine, false},
        SumCase{"Pair13Ten", {5, 0, 5}, {2, 0, 2}, 2, kLive, kMerges[2], kPairLine, false},
        SumCase{"TripleTen", {2, 3, 5}, {1, 1, 1}, 1, kLive, kMerges[3], kTripleLine, false},
        SumCase{"PairAboveTen", {7, 5, 0}, {1, 1, 0}, 1, kLive, nullptr, nullptr, true},
        SumCase{"PairBelowTenWaits", {3, 4, 0}, {1, 1, 0}, 1, kLive, nullptr, nullptr, false},
        SumCase{"TripleNine", {2, 3, 4}, {1, 1, 1}, 1, kLive, nullptr, nullptr, true},
        SumCase{"TripleTwelve", {5, 4, 3}, {1, 1, 1}, 1, kLive, nullptr, nullptr, true},
        SumCase{"TenWithAnotherFamily", {4, 6, 0}, {1, 2, 0}, 1, kLive, nullptr, nullptr, false},
        SumCase{
            "TripleTenWithAnotherFamily", {2, 3, 5}, {1, 1, 2}, 1, kLive, nullptr, nullptr, false},
        SumCase{"TenWithNoFamilyChosen", {4, 6, 0}, {1, 1, 0}, 0, kLive, nullptr, nullptr, false},
        SumCase{"AboveTenOfAnotherFamily", {9, 0, 5}, {2, 0, 1}, 1, kLive, nullptr, nullptr, true},
        SumCase{"OneFullSlot", {9, 0, 0}, {1, 0, 0}, 1, kLive, nullptr, nullptr, false},
        SumCase{"DestroyedPieceBlocksPair",
                {7, 5, 0},
                {1, 1, 0},
                1,
                {false, true, false},
                nullptr,
                nullptr,
                false},
        SumCase{"DestroyedPieceBlocksTriple",
                {2, 3, 5},
                {1, 1, 1},
                1,
                {true, false, false},
                nullptr,
                nullptr,
                false}),
    [](const testing::TestParamInfo<SumCase>& i) { return std::string(i.param.name); });

// Counts the frames in which the not-ten sign went from inactive to active.
int runCountingSigns(Play& p, float seconds) {
    int shown = 0;
    // Starting from the present state keeps a sign that is already up from being counted as a new
    // one.
    bool was = p.sign().object().activeSelf();
    for (float t = 0; t < seconds; t += kDt) {
        p.w.frame(kDt);
        const bool now = p.sign().object().activeSelf();
        shown += now && !was;
        was = now;
    }
    return shown;
}

TEST(SlotPlay, NotTenShowsOnceUntilAColliderLeaves) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef seven = p.ref("Heap/F1_7");
    const ObjectRef five = p.ref("Heap/F1_5");
    p.dropOverSlots(seven);
    // Carried and released separately, so that counting starts right at the release and the sign's
    // first appearance falls inside it.
    p.carry(five, kOverSlots);
    p.release();
    // The sum stays at 7 + 5 = 12 for the whole three seconds, yet the sign may come up only once.
    EXPECT_EQ(runCountingSigns(p, 3.0f), 1);
    EXPECT_FALSE(p.sign().object().activeSelf()) << "pops out after one second";
    EXPECT_EQ(p.slot(2).thisSlotsObject, five);

    // Taking the 5 out lets it leave the area; putting it back shows the sign again.
    p.carry(five, kOverFloor);
    p.release();
    EXPECT_EQ(runCountingSigns(p, 1.0f), 0);
    // The cleared flag is what lets the same 12 raise the sign a second time below.
    EXPECT_FALSE(p.manager().not10ShownOnce);
    p.carry(five, kOverSlots);
    p.release();
    EXPECT_EQ(runCountingSigns(p, 2.0f), 1);
}

TEST(SlotPlay, APieceOfAnotherFamilyIsThrownBackOnceLetGo) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef four = p.ref("Heap/F1_4");
    const ObjectRef nine = p.ref("Heap/F2_9");
    p.dropOverSlots(four);

    const size_t haptics = p.hapticCursor();
    p.carry(nine, kOverSlots);
    // The mismatch is already logged while the piece is held; only the bounce waits for the
    // release.
    EXPECT_GE(p.logCount("model aynı değil"), 1u);
    EXPECT_EQ(p.hapticsSince(haptics, HapticType::Warning), 0u) << "held pieces are not bounced";
    EXPECT_TRUE(insideSlotArea(nine->position()));

    p.release();
    p.w.frame(kDt);
    EXPECT_GE(p.hapticsSince(haptics, HapticType::Warning), 1u);
    // The impulse of the bounce (mass 1), barely changed by one step of gravity and drag.
    const Vec3 force = p.manager().bounceForce;
    EXPECT_NEAR(glm::distance(p.body(nine).velocity(), force), 0.0f, 0.5f);
    // The slotted 4 shivers; the 9 is thrown out and the family stays.
    float shiver = 0.0f;
    // The largest deviation over 40 frames is kept, because a single sample could fall where the
    // shiver passes through the original scale.
    for (int i = 0; i < 40; ++i) {
        p.w.frame(kDt);
        shiver = std::max(shiver, std::abs(four->localScale().x - p.drag(four).originalScale.x));
    }
    EXPECT_GT(shiver, 0.05f);
    EXPECT_FALSE(insideSlotArea(nine->position()));
    EXPECT_EQ(p.manager().modelID, 1);
    EXPECT_EQ(p.slot(1).thisSlotsObject, four);
    EXPECT_NE(p.slot(2).thisSlotsObject, nine);
}

TEST(SlotPlay, WithAllSlotsFullAPieceOfTheFamilyIsThrownBack) {
    Play p;
    ASSERT_TRUE(p.loaded);
    // The values are chosen so that no ten arises on the way: 7 + 2 = 9 waits, and adding 6 gives
    // 15. A ten would start a merge and empty the slots.
    for (const char* name : {"Heap/F1_7", "Heap/F1_2", "Heap/F1_6"}) p.dropOverSlots(p.ref(name));
    ASSERT_TRUE(p.manager().allSlotsFull());

    const ObjectRef four = p.ref("Heap/F1_4");
    p.dropOverSlots(four, 1.0f);
    EXPECT_GE(p.logCount("model aynı ama yer yok"), 1u);
    EXPECT_FALSE(insideSlotArea(four->position()));
    EXPECT_FALSE(p.drag(four).hasPlacedToSlot);
    EXPECT_EQ(p.slot(1).thisSlotsObject, p.ref("Heap/F1_7"));
    EXPECT_EQ(p.slot(3).thisSlotsObject, p.ref("Heap/F1_6"));
}

TEST(SlotPlay, DuringAMergeAPieceWaitsInTheArea) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef three = p.ref("Heap/F1_3");
    p.manager().modelID = 1;
    // Set by hand to imitate a merge in flight, with the slots empty, so that the flag alone can
    // be what keeps the piece out.
    p.manager().sumOnce = true;
    p.dropOverSlots(three);
    EXPECT_FALSE(p.drag(three).hasPlacedToSlot);
    EXPECT_TRUE(insideSlotArea(three->position()));
    // Waiting is not a refusal: the no-room line belongs to full slots.
    EXPECT_EQ(p.logCount("model aynı ama yer yok"), 0u);

    p.manager().sumOnce = false;  // the merge's door animation starts
    // The piece is not dropped again; lying in the area is enough for it to be taken once the flag
    // is down.
    p.w.run(0.5f);
    EXPECT_TRUE(p.drag(three).hasPlacedToSlot);
    EXPECT_EQ(p.slot(1).thisSlotsObject, three);
}

TEST(SlotPlay, TakingTheOnlyPieceOutResetsTheFamily) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef four = p.ref("Heap/F1_4");
    p.dropOverSlots(four);
    ASSERT_EQ(p.manager().modelID, 1);

    p.carry(four, kOverFloor);
    p.release();
    p.w.run(0.5f);
    EXPECT_EQ(p.manager().modelID, 0);
    EXPECT_FALSE(p.slot(1).isFull);

    // The next piece chooses anew: a family-2 piece is now taken, not refused.
    const ObjectRef nine = p.ref("Heap/F2_9");
    p.dropOverSlots(nine);
    EXPECT_EQ(p.manager().modelID, 2);
    EXPECT_EQ(p.slot(1).thisSlotsObject, nine);
    EXPECT_EQ(p.logCount("model aynı değil"), 0u);
}

TEST(SlotRay, FollowsWhatLiesOnTheSlot) {
    Play p;
    ASSERT_TRUE(p.loaded);
    p.manager().setEnabled(false);  // only the ray fills records here
    Slot& slot = p.slot(3);
    const Vec3 onSlot = p.at("Slots/Slot3").position() - Vec3(0, 0.05f, 0);

    const ObjectRef piece = p.spawn(1, 8, onSlot);
    p.w.frame(kDt);
    EXPECT_EQ(slot.thisSlotsObject, piece);
    EXPECT_TRUE(slot.isFull);
    // The link runs both ways, from slot to piece and from piece to slot, and letting go must
    // clear both ends.
    EXPECT_EQ(p.drag(piece).thisObjectsSlot, slot.objectRef());
    const auto lines = p.w.debugLines().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const DebugLine& l) { return l.color == Vec4(0, 1, 0, 1); }));

    // Moved off the slot, the piece is let go as soon as the ray reaches the marker.
    p.body(piece).setConstraints(RigidbodyConstraints::FreezeAll);
    piece->setPosition({3.5f, 0.3f, -5.0f});
    p.w.frame(kDt);
    EXPECT_FALSE(slot.isFull);
    EXPECT_EQ(slot.thisSlotsObject, nullptr);
    EXPECT_EQ(p.drag(piece).thisObjectsSlot, nullptr);
    EXPECT_EQ(p.body(piece).constraints(), RigidbodyConstraints::None);

    // A ray that meets something else, or nothing, keeps the record as it is.
    slot.fill(piece);
    const ObjectRef box = p.w.scene().create("Box");
    box->setPosition(onSlot);
    box->add<Collider>();
    p.w.run(0.1f);
    EXPECT_EQ(slot.thisSlotsObject, piece);
    // The box has to go before the ray is turned, so that the second half tests a ray that meets
    // nothing.
    p.w.scene().destroyImmediate(box);
    p.at("Slots/Slot3/RaycastCenter").setLocalEulerAngles({-90.0f, 0.0f, 0.0f});  // to the sky
    p.w.run(0.1f);
    EXPECT_EQ(slot.thisSlotsObject, piece);
}

TEST(SlotManager, ResetByNameClearsTheFamilyAndTheMergeFlagOnly) {
    Play p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    const ObjectRef piece = p.spawn(1, 4, {3.5f, 0.3f, -5.0f});
    p.slot(2).fill(piece);
    // Each value differs from its cleared state, so the checks can tell what the reset touched
    // from what it left alone.
    m.modelID = 3;
    m.sumOnce = true;
    m.not10ShownOnce = true;
    ASSERT_TRUE(m.call("modelIDReset"));
    EXPECT_EQ(m.modelID, 0);
    EXPECT_FALSE(m.sumOnce);
    EXPECT_TRUE(m.not10ShownOnce);
    EXPECT_EQ(p.slot(2).thisSlotsObject, piece);
}

TEST(SlotManager, MultiplierLineStandsStillWhileThePauseMenuIsOpen) {
    Play p;
    ASSERT_TRUE(p.loaded);
    SlotManager& m = p.manager();
    const ObjectRef fillObject = p.w.scene().create("MultiplierFill");
    Image& fill = fillObject->add<Image>();
    const ObjectRef pause = p.w.scene().create("PauseMenu");
    pause->setActive(false);
    m.multiplierFill = Ref<Image>(&fill);
    m.pauseMenu = pause;
    // The test starts this motion itself instead of calling FillMultiplierLine. It takes 2 s in
    // all, and only 1 s of the run is unpaused, so the fill is still on its way at the last check.
    p.w.tweens().floatTo(
        1.0f, 0.0f, 2.0f, [&fill](float v) { fill.fillAmount = v; }, fillObject);

    p.w.run(0.5f);
    const float running = fill.fillAmount;
    EXPECT_LT(running, 1.0f);
    pause->setActive(true);
    p.w.run(1.0f);
    // The tolerance leaves room for a little movement while the pause takes hold.
    EXPECT_NEAR(fill.fillAmount, running, 0.02f);
    pause->setActive(false);
    p.w.run(0.5f);
    EXPECT_LT(fill.fillAmount, running - 0.05f);
}

TEST(SlotManager, MissingAuthoredPartsAreNamedOnceAndSkipped) {
    World w;
    registerGameTypes(w);
    // The parts left out are slots 2 and 3, the sign's image, the slot's raycastCenter and the
    // piece's rb; maxSpeed is out of range. The piece is of family 2 while the manager holds
    // family 1, so it is refused.
    ASSERT_TRUE(loadSceneFromString(w, R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "scale": [10, 1, 10], "components": {"Collider": {}}},
        {"name": "SlotArea", "layer": 2, "position": [0, 1, 0], "components": {
            "Collider": {"size": [4, 2, 4], "isTrigger": true},
            "SlotManager": {"slot1": "Slot1", "modelID": 1}}},
        {"name": "Slot1", "components": {"Slot": {}}},
        {"name": "Piece", "tag": "Number", "layer": 7, "position": [0, 0.5, 0], "components": {
            "RigidBody": {}, "Collider": {}, "Number": {"numberValue": 9, "modelID": 2},
            "DragVelocity": {"maxSpeed": -1}}}]})",
                                    "bad.json"));
    SlotManager& m = *w.scene().findByPath("SlotArea")->get<SlotManager>();
    w.run(0.5f);  // the piece of another family sits in the area, bounced every step
    // Called directly to reach the sign's code without an image; the fill and the step after it
    // run the sum detection with two slots missing.
    m.Not10();
    m.slot(1)->fill(w.scene().findByPath("Piece"));
    m.fixedStep();

    for (const char* line : {
             "DragVelocity on Piece: maxSpeed is -1; expected 0 or more, using 0",
             "SlotManager on SlotArea: slot2 does not name an object with a Slot",
             "SlotManager on SlotArea: slot3 does not name an object with a Slot",
             "SlotManager on SlotArea: not10Image does not name an object with an "
             "OnEnableDisableScale",
             "Slot on Slot1: raycastCenter is not set; the slot ray is skipped",
             "DragVelocity on Piece: rb is not set; expected the piece's RigidBody",
         })
        EXPECT_EQ(w.log().count(line), 1u) << line;
    // The one slot that is authored properly must not be reported along with the others.
    EXPECT_FALSE(w.log().contains("slot1 does not"));
}

}  // namespace
}  // namespace th::test

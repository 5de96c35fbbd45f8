// The drag controller of the pieces, driven through the pointer on the test scene.
#include <gtest/gtest.h>

#include "game/slots/test_play.h"

namespace th::test {
namespace {

TEST(DragVelocity, APressedPieceIsCarriedAtItsHeightAndLetGoWhereReleased) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef piece = p.ref("Heap/F1_6");
    DragVelocity& d = p.drag(piece);
    Object& cursor = p.at("Hud/Cursor");
    ASSERT_TRUE(cursor.activeSelf());
    // Marks the current place in the haptic record, so the counts below leave out whatever played
    // before.
    const size_t haptics = p.hapticCursor();

    // The target lies at the carrying height, so the pointer aims at where the lifted piece will
    // be rather than at the floor beneath it.
    const Vec3 target{-1.5f, d.yHeight, 3.6f};
    p.carry(piece, target);
    EXPECT_FALSE(cursor.activeSelf());
    EXPECT_EQ(p.hapticsSince(haptics, HapticType::LightImpact), 1u);
    EXPECT_TRUE(d.isBeingDragged);
    EXPECT_NEAR(piece->position().y, d.yHeight, 1e-4f);
    EXPECT_EQ(p.body(piece).constraints(), RigidbodyConstraints::FreezePositionY);
    EXPECT_NEAR(glm::distance(piece->localScale(), d.dragScale), 0.0f, 1e-3f);
    // A quaternion and its negative are the same rotation, hence the absolute value. 0.9999 allows
    // about 1.6 degrees between the two.
    EXPECT_GT(std::abs(glm::dot(piece->rotation(), d.dragTarget())), 0.9999f);
    EXPECT_LT(glm::distance(p.screenOf(piece->position()), p.w.input().pointerPosition()), 30.0f)
        << "stays under the finger";

    p.release();
    p.w.run(d.yHeightTime + 0.1f);  // lifts still under way complete first
    EXPECT_EQ(p.hapticsSince(haptics, HapticType::LightImpact), 2u);
    EXPECT_FALSE(d.isBeingDragged);
    EXPECT_EQ(p.body(piece).constraints(), RigidbodyConstraints::None);
    p.w.run(1.0f);
    EXPECT_LT(piece->position().y, 0.5f) << "falls back onto the floor";
    EXPECT_NEAR(glm::distance(piece->localScale(), d.originalScale), 0.0f, 1e-3f);
    // Let go over open floor, the piece must not count as placed.
    EXPECT_FALSE(d.hasPlacedToSlot);
}

// The end of a lift must look at whether its own piece is still held. The second press matters:
// with no pointer down, the every-frame clearing of constraints would hide a freeze set too late.
TEST(DragVelocity, ALiftEndingAfterTheReleaseLeavesThePieceFree) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef piece = p.ref("Heap/F1_6");
    DragVelocity& d = p.drag(piece);
    p.press(piece);
    p.w.run(0.05f);
    p.moveTo({-1.5f, d.yHeight, 3.6f});
    p.w.frame(1.0f / 60.0f);  // the lift starts
    p.release();
    p.w.frame(1.0f / 60.0f);
    // The finger goes down on another piece before the first one's lift has ended.
    p.press(p.ref("Heap/F1_2"));
    // Runs 0.2 s longer than a whole lift, so the first piece's lift is over when its constraints
    // are read.
    p.w.run(d.yHeightTime + 0.2f);
    EXPECT_FALSE(d.isBeingDragged);
    EXPECT_EQ(p.body(piece).constraints(), RigidbodyConstraints::None);
}

TEST(DragVelocity, LimitVelocityCapsTheSpeedKeepingItsDirection) {
    struct Case {
        Vec3 velocity;
        float maxSpeed;
        Vec3 expected;
    };
    // For {6, 0, 8} the speed is 10, so a cap of 5 scales each part by 5 / 10 and gives {3, 0, 4}.
    const Case cases[] = {
        {{3, 4, 0}, 5.0f, {3, 4, 0}},   // exactly at the cap: unchanged
        {{6, 0, 8}, 5.0f, {3, 0, 4}},   // above: scaled down
        {{1, 2, 2}, 30.0f, {1, 2, 2}},  // below: unchanged
        {{0, -6, 8}, 0.0f, {0, 0, 0}},  // a cap of 0 stops it
    };
    // One scene can serve all the cases because LimitVelocity is called directly and no frame runs
    // between them.
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef piece = p.ref("Heap/F1_2");
    for (const Case& c : cases) {
        p.drag(piece).maxSpeed = c.maxSpeed;
        p.body(piece).setVelocity(c.velocity);
        p.drag(piece).LimitVelocity();
        EXPECT_NEAR(glm::distance(p.body(piece).velocity(), c.expected), 0.0f, 1e-5f)
            << c.velocity.x << "," << c.velocity.y << "," << c.velocity.z << " cap " << c.maxSpeed;
    }
}

TEST(DragVelocity, AZeroSpeedCapHoldsAPushedPieceStill) {
    // The run with a cap of 30 is the control: it shows that the same push does move the piece
    // when the cap allows it.
    for (const float cap : {0.0f, 30.0f}) {
        Play p;
        ASSERT_TRUE(p.loaded);
        const ObjectRef piece = p.ref("Heap/F2_5");
        p.drag(piece).maxSpeed = cap;
        const float start = piece->position().x;
        // Nobody presses the piece, so the cap has to work on pieces that are not held as well.
        p.body(piece).setVelocity({4.0f, 0.0f, 0.0f});
        p.w.run(0.5f);
        const float moved = std::abs(piece->position().x - start);
        if (cap == 0.0f)
            EXPECT_LT(moved, 0.01f);
        else
            EXPECT_GT(moved, 0.5f);
    }
}

TEST(DragVelocity, TheDropFlagLetsThePieceGoInsteadOfLiftingIt) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef piece = p.ref("Heap/F1_3");
    DragVelocity& d = p.drag(piece);
    const Vec3 rest = piece->position();
    // Set before the press, so the piece is refused from the first frame of the hold.
    d.dropTheObject = true;
    const size_t haptics = p.hapticCursor();

    p.carry(piece, kOverFloor, 0.4f);
    EXPECT_FALSE(d.isBeingDragged);
    EXPECT_EQ(p.body(piece).constraints(), RigidbodyConstraints::None);
    EXPECT_NEAR(piece->position().y, rest.y, 0.05f) << "not lifted";
    EXPECT_NEAR(glm::distance(piece->localScale(), d.originalScale), 0.0f, 1e-3f);
    EXPECT_EQ(p.hapticsSince(haptics, HapticType::LightImpact), 0u);
    EXPECT_TRUE(d.dropTheObject) << "kept while the pointer is held";

    p.release();
    p.w.run(0.1f);
    // The release resets the flag, so it holds back one press and not the ones after it.
    EXPECT_FALSE(d.dropTheObject);
}

TEST(DragVelocity, OnlyAPiecePlacedBySlotsKeepsItsConstraintsWhenNotHeld) {
    for (const bool placed : {true, false}) {
        Play p;
        ASSERT_TRUE(p.loaded);
        const ObjectRef piece = p.ref("Heap/F1_7");
        p.drag(piece).hasPlacedToSlot = placed;
        // Frozen by hand to stand in for a slot: with hasPlacedToSlot the freeze must stay,
        // without it the frames that follow must clear it.
        p.body(piece).setConstraints(RigidbodyConstraints::FreezeAll);
        p.w.run(0.1f);
        EXPECT_EQ(p.body(piece).constraints(),
                  placed ? RigidbodyConstraints::FreezeAll : RigidbodyConstraints::None);

        // Pressing it takes it out of its slot's care.
        p.press(piece);
        p.w.frame(kDt);
        // This tells something in the placed run only; in the other the flag was false from the
        // start.
        EXPECT_FALSE(p.drag(piece).hasPlacedToSlot);
        p.release();
    }
}

}  // namespace
}  // namespace th::test

// Pieces show their digit the right way up to the player: carried over the slot area and lying in
// a slot, for every family and digit of the authored scenes; and slot 1 is the one on the left.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/slots/test_play.h"
#include "tests/game/pieces/reading.h"

namespace th::test {
namespace {

class BothScenes : public ::testing::TestWithParam<const char*> {};

TEST_P(BothScenes, EveryPieceReadsUprightCarriedAndInEachSlot) {
    SeenScene s(GetParam());
    ASSERT_TRUE(s.loaded) << s.w.log().since(0).back();
    const Vec3 area = s.at("SlotArea").position();
    std::set<std::pair<int, int>> seen;  // (family, digit)
    int checked = 0;
    s.w.scene().visit(
        [&](Object& o) {
            const DragVelocity* d = o.get<DragVelocity>();
            const Number* n = o.get<Number>();
            if (!d || !n) return;
            const Quat turned = eulerToQuat(d->dragRotation);
            EXPECT_TRUE(readsUpright(s, turned, {area.x, d->yHeight, area.z}))
                << o.path() << " carried";
            for (int slot = 1; slot <= 3; ++slot)
                EXPECT_TRUE(
                    readsUpright(s, turned, s.at("Slots/Slot" + std::to_string(slot)).position()))
                    << o.path() << " in slot " << slot;
            seen.insert({n->modelID, n->numberValue});
            ++checked;
        },
        true);
    EXPECT_GE(checked, 9);
    if (std::string(GetParam()) == "game.json") {
        EXPECT_EQ(seen.size(), 54u) << "6 families, 9 digits";
    }
}

TEST_P(BothScenes, SlotOneIsOnTheLeftOfTheScreen) {
    SeenScene s(GetParam());
    ASSERT_TRUE(s.loaded);
    float previous = 0.0f;
    for (int slot = 1; slot <= 3; ++slot) {
        const float x = s.screenOf(s.at("Slots/Slot" + std::to_string(slot)).position()).x;
        EXPECT_GT(x, previous + 100.0f) << "slot " << slot;
        previous = x;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BothScenes, ::testing::Values("game.json", "test_scene.json"),
                         [](const auto& info) {
                             return std::string(info.param) == "game.json" ? "Game" : "Test";
                         });

// What the slots do, not only the authored angles: a piece that tumbles into the slot area is
// turned and laid in slot 1, a carried one follows in slot 2, and both settle readable, in
// reading order. Their sum stays below ten, so nothing merges them away.
TEST(Upright, PlacedPiecesSettleReadableLeftToRight) {
    Play p;
    ASSERT_TRUE(p.loaded);
    const ObjectRef tumbling = p.w.scene().instantiate(p.ref("Piece1_2"), {0.0f, 1.5f, -2.5f},
                                                       eulerToQuat({30.0f, 70.0f, 10.0f}));
    p.w.run(1.0f);
    const ObjectRef carried = p.ref("Heap/F1_6");
    p.dropOverSlots(carried, 1.0f);

    ASSERT_EQ(p.slot(1).thisSlotsObject, tumbling);
    ASSERT_EQ(p.slot(2).thisSlotsObject, carried);
    SeenScene seen("test_scene.json");
    for (const ObjectRef& piece : {tumbling, carried})
        EXPECT_TRUE(readsUpright(seen, piece->rotation(), piece->position())) << piece->path();
    EXPECT_LT(p.screenOf(tumbling->position()).x, p.screenOf(carried->position()).x);
}

}  // namespace
}  // namespace th::test

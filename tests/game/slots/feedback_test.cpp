// The sign over the slot row says why a move was refused, once per cause, goes away by itself and
// never covers the digits lying in the slots. Played on the first tutorial's set of the game scene
// (one family: 9, 3, 8, 7, 1, 2).
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/game/slots/test_play.h"

namespace th::test {
namespace {

struct Feedback : Play {
    Feedback() : Play("scenes/game.json") {
        at("Canvas/MainMenu/PlayButton").get<Button>()->click();
        w.run(3.0f);
    }
    ObjectRef piece(int value) {
        for (const ObjectRef& p : w.scene().findAllWithTag("Number"))
            if (p->get<Number>()->numberValue == value && !drag(p).thisObjectsSlot) return p;
        return {};
    }
    Object& sign() { return at("Canvas/Hud/Not10Sign"); }
    std::string said() { return at("Canvas/Hud/Not10Sign/Label").get<Text>()->text; }
    // The screen rect of what lies in the slots: each slotted piece's collider boxes, projected.
    ScreenRect slottedDigits() {
        ScreenRect r{w.screenSize(), Vec2(0.0f)};
        for (int n = 1; n <= 3; ++n) {
            const ObjectRef p = slot(n).thisSlotsObject;
            if (!p) continue;
            for (const auto& box : p->get<Collider>()->boxes)
                for (int corner = 0; corner < 8; ++corner) {
                    const Vec3 c = box.center + box.size * 0.5f *
                                                    Vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1,
                                                         corner & 4 ? 1 : -1);
                    const Vec2 s = screenOf(Vec3(p->localToWorld() * Vec4(c, 1.0f)));
                    r.min = glm::min(r.min, s);
                    r.max = glm::max(r.max, s);
                }
        }
        return r;
    }
};

float overlapArea(const ScreenRect& a, const ScreenRect& b) {
    const Vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y);
}

TEST(Feedback, TheSignSaysWhyOncePerCauseAndClearsTheSlottedDigits) {
    const struct {
        std::vector<int> dropped;  // in order; the last one is refused or completes a bad set
        const char* says;
    } cases[] = {
        {{9, 3}, "9 + 3 = 12"},
        {{1, 2, 3}, "1 + 2 + 3 = 6"},
        {{1, 2, 3, 7}, "All three slots are full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Feedback f;
        for (size_t i = 0; i + 1 < c.dropped.size(); ++i) f.dropOverSlots(f.piece(c.dropped[i]));
        const size_t felt = f.hapticCursor();
        f.dropOverSlots(f.piece(c.dropped.back()), 0.3f);
        ASSERT_TRUE(f.sign().activeSelf());
        EXPECT_EQ(f.said(), c.says);
        EXPECT_GE(f.hapticsSince(felt, HapticType::Warning), 1u);
        f.sign().setLocalScale(Vec3(1.0f));
        const ScreenRect rect = screenRectOf(f.sign(), f.w.screenSize());
        EXPECT_EQ(overlapArea(rect, f.slottedDigits()), 0.0f) << "the sign covers slotted digits";

        // The cause stays (the set lies on, the piece may bounce again): no second pop-in.
        const size_t shown = f.hapticCursor();
        f.w.run(0.5f);
        EXPECT_EQ(f.hapticsSince(shown, HapticType::Warning), 0u);
        f.w.run(2.0f);
        EXPECT_FALSE(f.sign().activeSelf()) << "it goes away by itself";
    }
}

}  // namespace
}  // namespace th::test

// The two tutorial levels of the game scene played as a new player would: the lesson's words and
// hand follow what the player does, the other levels' hand waits for a still player, and each
// level clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/tutorial_guide.h"
#include "game/flow/ui_manager.h"
#include "platform/ui/ui.h"
#include "tests/game/slots/test_play.h"

namespace th::test {
namespace {

struct Tutorial : Play {
    UIManager* flow = nullptr;
    std::vector<std::string> texts;  // every text the hint panel showed, in order

    explicit Tutorial(int level) : Play("scenes/game.json") {
        flow = at("GameFlow").get<UIManager>();
        w.store().setInt("Level", level);
        w.frame(kDt);
        at("Canvas/MainMenu/PlayButton").get<Button>()->click();
    }

    TutorialGuide* guide() {
        for (Component* c : w.scene().componentsOfType(TutorialGuide::Type()))
            if (c->object().activeInHierarchy()) return static_cast<TutorialGuide*>(c);
        return nullptr;
    }
    std::string shown() {
        const TutorialGuide* g = guide();
        return g ? g->shownText() : std::string();
    }
    // Runs the world, noting each new text of the panel.
    void watch(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) {
            w.frame(kDt);
            const std::string now = shown();
            if (!now.empty() && (texts.empty() || texts.back() != now)) texts.push_back(now);
        }
    }
    void drop(ObjectRef piece, Vec3 to) {
        carry(piece, to);
        release();
        watch(0.8f);
    }
    ObjectRef freePiece(int value) {
        for (const ObjectRef& p : w.scene().findAllWithTag("Number"))
            if (p->get<Number>()->numberValue == value && !drag(p).thisObjectsSlot) return p;
        return {};
    }
    // The piece nearest a point on the screen.
    ObjectRef pieceAt(Vec2 screen) {
        ObjectRef best;
        float distance = 1e9f;
        for (const ObjectRef& p : w.scene().findAllWithTag("Number"))
            if (const float d = glm::length(screenOf(p->position()) - screen); d < distance) {
                distance = d;
                best = p;
            }
        return best;
    }
    // Waits for the hand and does what it shows: presses where it presses and lets go where it
    // lets go (over the slots, or back over the heap).
    bool followTheHand() {
        for (float waited = 0.0f; waited < 6.0f; waited += 0.1f) {
            const TutorialGuide* g = guide();
            if (const auto stroke = g ? g->stroke() : std::nullopt) {
                const Vec3 heap = g->heapPoint + Vec3(0.0f, 1.5f, 0.0f);
                const bool back = glm::length(stroke->to - screenOf(g->heapPoint)) < 1.0f;
                drop(pieceAt(stroke->from), back ? heap : kOverSlots);
                return true;
            }
            watch(0.1f);
        }
        return false;
    }
};

TEST(Tutorial, LevelZeroTeachesStepByStepWhateverThePlayerDoesFirst) {
    Tutorial t(0);
    t.watch(3.0f);
    ASSERT_TRUE(t.guide());
    ASSERT_EQ(t.texts.size(), 1u);
    EXPECT_NE(t.texts[0].find("make 10"), std::string::npos) << t.texts[0];
    EXPECT_TRUE(t.at("Canvas/Hud/Tutorial/Hand").activeSelf());

    // The wrong pair first: 9 + 3. The sign says its sum, the lesson how to undo it.
    t.drop(t.freePiece(9), kOverSlots);
    t.drop(t.freePiece(3), kOverSlots);
    EXPECT_TRUE(t.at("Canvas/Hud/Not10Sign").activeSelf());
    EXPECT_EQ(t.at("Canvas/Hud/Not10Sign/Label").get<Text>()->text, "9 + 3 = 12");
    EXPECT_NE(t.shown().find("back out"), std::string::npos) << t.shown();

    // Then only what the hand shows, until the heap is gone.
    for (int move = 0; move < 12 && !t.w.scene().findAllWithTag("Number").empty(); ++move)
        ASSERT_TRUE(t.followTheHand()) << "no hand after " << move << " moves; " << t.shown();
    EXPECT_TRUE(t.w.scene().findAllWithTag("Number").empty());

    const std::vector<std::string> expected = {
        "Drag two pieces that make 10\nonto the slots",
        "Not 10: drag a piece\nback out of its slot",
        "Drag two pieces that make 10\nonto the slots",
        "A ten pays a diamond!",
        "Make the next ten quickly:\nthe multiplier pays more",
        "One more ten clears the level",
    };
    EXPECT_EQ(t.texts, expected);
    t.watch(2.0f);
    EXPECT_EQ(t.shown(), "");
    EXPECT_FALSE(t.at("Canvas/Hud/Tutorial/Hand").activeSelf());
    EXPECT_TRUE(t.flow->levelClearedMenu->activeInHierarchy());
}

TEST(Tutorial, LevelThreeTeachesTriplesAndFamiliesAndClears) {
    Tutorial t(3);
    t.watch(3.0f);
    // Another family's piece first: refused, and the sign says why.
    ObjectRef mine = t.freePiece(1), other = t.freePiece(6);
    ASSERT_TRUE(mine && other);
    t.drop(mine, kOverSlots);
    t.drop(other, kOverSlots);
    EXPECT_EQ(t.at("Canvas/Hud/Not10Sign/Label").get<Text>()->text, "One family at a time");
    for (int move = 0; move < 16 && !t.w.scene().findAllWithTag("Number").empty(); ++move)
        ASSERT_TRUE(t.followTheHand()) << "no hand after " << move << " moves; " << t.shown();
    EXPECT_TRUE(t.w.scene().findAllWithTag("Number").empty());
    ASSERT_GE(t.texts.size(), 3u);
    EXPECT_NE(t.texts[0].find("Three pieces"), std::string::npos) << t.texts[0];
    EXPECT_NE(t.texts[1].find("one family"), std::string::npos) << t.texts[1];
    EXPECT_NE(t.texts[2].find("clock"), std::string::npos) << t.texts[2];
}

// A player who knows the game sees no lesson: the words belong to levels 0 and 3 and go with a
// tutorial left half-way. Elsewhere the hand shows a ten only to a player who has been still for
// ten seconds, and the next press sends it away for as long again.
TEST(Tutorial, OtherLevelsShowNoLessonAndTheHandOnlyToAStillPlayer) {
    {
        Tutorial t(50);
        const ObjectRef hand = t.ref("Canvas/Hud/Tutorial/Hand");
        t.watch(9.5f);
        EXPECT_TRUE(t.texts.empty());
        EXPECT_FALSE(t.at("Canvas/Hud/Tutorial/Hint").activeInHierarchy());
        EXPECT_FALSE(hand->activeInHierarchy());
        t.watch(1.0f);
        ASSERT_TRUE(hand->activeInHierarchy());
        const auto stroke = t.guide()->stroke();
        ASSERT_TRUE(stroke);
        // It carries a free piece that has a partner of its own family making ten.
        const ObjectRef shown = t.pieceAt(stroke->from);
        const Number& n = *shown->get<Number>();
        const auto partners = t.w.scene().findAllWithTag("Number");
        EXPECT_TRUE(std::any_of(partners.begin(), partners.end(), [&](const ObjectRef& p) {
            const Number& m = *p->get<Number>();
            return p != shown && m.modelID == n.modelID && m.numberValue + n.numberValue == 10;
        })) << n.numberValue;
        EXPECT_LT(glm::length(stroke->to - t.screenOf(t.at("Slots/Slot1").position())), 1.0f);

        t.press(shown);
        t.watch(0.2f);
        EXPECT_FALSE(hand->activeInHierarchy());
        t.release();
        t.watch(9.0f);
        EXPECT_FALSE(hand->activeInHierarchy());
        t.watch(1.5f);
        EXPECT_TRUE(hand->activeInHierarchy());
        EXPECT_TRUE(t.texts.empty());
    }
    {
        Tutorial t(0);
        t.watch(3.0f);
        ASSERT_TRUE(t.at("Canvas/Hud/Tutorial/Hint").activeSelf());
        t.flow->ShowMainMenu();
        t.watch(0.5f);
        EXPECT_FALSE(t.at("Canvas/Hud/Tutorial/Hint").activeSelf());
        EXPECT_FALSE(t.at("Canvas/Hud/Tutorial/Hand").activeSelf());
    }
}

}  // namespace
}  // namespace th::test

// The browser's events in the input layer's terms, on a 360 x 640 CSS canvas with a backing store
// of 1080 x 1920 (devicePixelRatio 3).
#include "platform/web/web_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace th {
namespace {

using Kind = InputEvent::Kind;

// Fixture that feeds browser-style calls to one translator and collects the input events it emits.
// Calls append to the shared list, so a test that checks a later phase by itself clears the list
// first. CSS positions are scaled by backing size over CSS size, here 3, and y is flipped to count
// from the bottom.
class WebEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        t.setGeometry({360.0, 640.0, 1080, 1920}, out);
        // Drops whatever the first geometry reports, so each test's expected sequence starts from
        // an empty list.
        out.clear();
    }
    // Reduces the collected events to their kinds, so one comparison checks order and count
    // together and fails on an extra event too.
    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (const InputEvent& e : out) k.push_back(e.kind);
        return k;
    }

    WebEventTranslator t;
    std::vector<InputEvent> out;
};

TEST_F(WebEvents, TouchBecomesThePointerInCanvasPixelsFromTheBottomLeft) {
    t.touchStart({{7, 100.0, 200.0}}, out);
    t.touchMove({{7, 120.0, 640.0}}, out);
    // The release carries its own coordinates rather than those of the last move: CSS (0, 0) is
    // the top-left, which becomes (0, 1920).
    t.touchEnd({{7, 0.0, 0.0}}, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}));
    // x is 100 * 3 = 300; y is 1920 - 200 * 3 = 1320.
    EXPECT_EQ(out[0].position, Vec2(300.0f, 1320.0f));
    EXPECT_EQ(out[1].position, Vec2(360.0f, 0.0f));
    EXPECT_EQ(out[2].position, Vec2(0.0f, 1920.0f));
    EXPECT_FALSE(t.pointerDown());
}

TEST_F(WebEvents, OnlyTheTouchThatPressedFirstDrivesThePointer) {
    // The first touch listed, id 1, takes the pointer; id 2 adds no second press.
    t.touchStart({{1, 10.0, 10.0}, {2, 50.0, 50.0}}, out);  // two fingers in one event
    t.touchStart({{3, 90.0, 90.0}}, out);
    t.touchMove({{2, 60.0, 60.0}, {3, 60.0, 60.0}}, out);  // the others move: nothing
    t.touchEnd({{2, 60.0, 60.0}}, out);                    // another lifts: still held
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown}));
    EXPECT_TRUE(t.pointerDown());
    t.touchMove({{1, 20.0, 10.0}}, out);
    t.touchEnd({{1, 20.0, 10.0}}, out);
    t.touchEnd({{3, 60.0, 60.0}}, out);  // the last finger lifts after the pointer was released
    t.touchMove({{3, 60.0, 60.0}}, out);
    // The list was not cleared since the first press, so this covers the whole sequence: only id 1
    // contributed to it.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}));
    // A new touch takes the free pointer again.
    out.clear();
    t.touchStart({{4, 0.0, 640.0}}, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown}));
    EXPECT_EQ(out[0].position, Vec2(0.0f, 0.0f));
}

TEST_F(WebEvents, TheMainMouseButtonDrivesThePointerWhileNoTouchHoldsIt) {
    t.mouseDown(2, 10.0, 10.0, out);  // right button
    t.touchStart({{1, 10.0, 10.0}}, out);
    t.mouseDown(0, 30.0, 30.0, out);
    t.mouseMove(40.0, 40.0, out);
    // A main button release must not end a press that a touch holds; the one PointerUp expected
    // comes from the touch's end.
    t.mouseUp(0, 40.0, 40.0, out);
    t.touchEnd({{1, 10.0, 10.0}}, out);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerUp}))
        << "the mouse is ignored while a touch holds the pointer";
    out.clear();
    t.mouseDown(0, 30.0, 30.0, out);
    // The rule holds the other way round as well: a touch that starts while the mouse holds the
    // pointer adds no press.
    t.touchStart({{2, 10.0, 10.0}}, out);
    t.mouseMove(40.0, 40.0, out);
    t.mouseUp(1, 40.0, 40.0, out);  // the middle button does not release
    t.mouseUp(0, 50.0, 60.0, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}));
    EXPECT_EQ(out[2].position, Vec2(150.0f, 1740.0f));
}

TEST_F(WebEvents, HidingThePageReleasesThePressThenLosesFocusAndGoesToTheBackground) {
    t.touchStart({{1, 100.0, 200.0}}, out);
    // Moves away from the press point, so the release below can be told apart: 110 * 3 = 330,
    // where the press was at 300.
    t.touchMove({{1, 110.0, 200.0}}, out);
    out.clear();
    t.visibility(true, out);
    t.pageHide(out);          // already hidden: nothing more
    t.visibility(true, out);  // a repeat says nothing
    // The release comes first, so the press has ended before focus is lost.
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::PointerUp, Kind::FocusLost, Kind::Background}));
    EXPECT_EQ(out[0].position, Vec2(330.0f, 1320.0f)) << "released where it last was";
    t.touchEnd({{1, 110.0, 200.0}}, out);  // the finger lifts while hidden: already released
    out.clear();
    t.visibility(false, out);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::Foreground, Kind::FocusGained}));
    out.clear();
    // Nothing is pressed by now, so no PointerUp precedes the focus loss.
    t.pageHide(out);  // leaving a visible page
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::FocusLost, Kind::Background}));
}

// The page asks for the phone to be turned upright: the level pauses as for a lost focus.
TEST_F(WebEvents, ACoveredGameReleasesThePressAndLosesFocusUntilUncovered) {
    t.touchStart({{1, 100.0, 200.0}}, out);
    out.clear();
    t.covered(true, out);
    t.covered(true, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::PointerUp, Kind::FocusLost}));
    out.clear();
    t.covered(false, out);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::FocusGained}));
}

TEST_F(WebEvents, AResizeIsToldOnlyWhenTheBackingStoreChanges) {
    t.setGeometry({360.0, 640.0, 1080, 1920}, out);
    EXPECT_TRUE(out.empty());
    t.setGeometry({400.0, 600.0, 800, 1200}, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::Resize}));
    EXPECT_EQ(out[0].width, 800);
    EXPECT_EQ(out[0].height, 1200);
    out.clear();
    t.setGeometry({0.0, 0.0, 0, 0}, out);  // a canvas laid out to nothing (display: none)
    t.touchStart({{1, 0.0, 0.0}}, out);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::Resize, Kind::PointerDown}));
    EXPECT_EQ(out[0].width, 1);
    // The empty canvas counts as 1 x 1, so a touch at the top, y = 0, flips to 1 - 0 = 1.
    EXPECT_EQ(out[1].position, Vec2(0.0f, 1.0f)) << "no division by a zero size";
}

// An empty name means the key has none in the input layer. Single letters come out in lower case,
// and "F" alone is a letter while F1 and F12 are function keys; F13 and "Fx" give nothing.
TEST(WebKeyName, NamesKeysAsTheInputLayerDoes) {
    const struct {
        const char* dom;
        const char* name;
    } cases[] = {
        {"ArrowLeft", "left"},
        {"ArrowDown", "down"},
        {" ", "space"},
        {"Escape", "escape"},
        {"GoBack", "escape"},
        {"Enter", "enter"},
        {"Control", "ctrl"},
        {"A", "a"},
        {"w", "w"},
        {"7", "7"},
        {"F1", "f1"},
        {"F12", "f12"},
        {"F13", ""},
        {"F", "f"},
        {"Fx", ""},
        {"Dead", ""},
        {"é", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(webKeyName(c.dom), c.name) << "key \"" << c.dom << "\"";
}

}  // namespace
}  // namespace th

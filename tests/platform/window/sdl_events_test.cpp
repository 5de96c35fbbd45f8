/*
 * Builds SDL events by hand and checks the InputEvents that SdlEventTranslator makes of them, with
 * no real window or device. The fixture sets the window and pixel sizes first, because positions
 * are scaled by them and flipped to count from the bottom. One translator serves a whole test, so
 * a held button or finger and a minimised window carry over from one feed to the next. The tests
 * cover mouse, touch, focus and background changes, resizing, quitting and keys.
 */
#include "platform/window/sdl_events.h"

#include <gtest/gtest.h>

namespace th {
namespace {

using Kind = InputEvent::Kind;

// Positions are in window units from the top left, as SDL reports them. The default `which` of 0
// stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks an event that SDL made from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// Unlike the mouse, a finger's x and y are fractions of the window, from 0 to 1 with y downwards.
// Only the finger id tells two touches apart, since touchId is the same for all.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The other fields stay zero, so a size event made here carries no size of its own.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

class SdlEvents : public ::testing::Test {
  protected:
    // A high-DPI window: 360 x 640 in SDL's units, 720 x 1280 pixels.
    void SetUp() override { translator_.setSizes(360, 640, 720, 1280); }

    // The output starts empty on each call but the translator's state does not, so a later feed
    // continues where the last one stopped.
    std::vector<InputEvent> feed(std::initializer_list<SDL_Event> events) {
        std::vector<InputEvent> out;
        for (const SDL_Event& e : events) translator_.translate(e, out);
        return out;
    }

    SdlEventTranslator translator_;
};

void expectPointer(const InputEvent& e, Kind kind, Vec2 position) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_FLOAT_EQ(e.position.x, position.x);
    EXPECT_FLOAT_EQ(e.position.y, position.y);
}

TEST_F(SdlEvents, MouseDrivesThePointerInPixelsFromTheBottomLeft) {
    const auto out = feed({mouseMotion(10, 20), mouseButton(SDL_MOUSEBUTTONDOWN, 100, 40),
                           mouseMotion(110, 60), mouseButton(SDL_MOUSEBUTTONUP, 120, 640)});
    ASSERT_EQ(out.size(), 4u);
    // Two pixels per unit: x is 10 * 2 = 20 and y is 1280 - 20 * 2 = 1240.
    expectPointer(out[0], Kind::PointerMove, {20, 1240});
    expectPointer(out[1], Kind::PointerDown, {200, 1200});
    expectPointer(out[2], Kind::PointerMove, {220, 1160});
    // The bottom edge, y = 640 in SDL's units, comes out as 1280 - 1280 = 0.
    expectPointer(out[3], Kind::PointerUp, {240, 0});
    EXPECT_FALSE(translator_.pointerDown());
}

TEST_F(SdlEvents, IgnoresOtherButtonsAndMouseEventsMadeFromTouches) {
    const auto out =
        feed({mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT),
              mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
              mouseMotion(6, 6, SDL_TOUCH_MOUSEID),
              mouseButton(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
              mouseButton(SDL_MOUSEBUTTONUP, 5, 5)});
    // The last event is a genuine left release, yet it gives nothing because no press was accepted
    // before it.
    EXPECT_TRUE(out.empty());
}

TEST_F(SdlEvents, FirstFingerIsThePrimaryPointer) {
    const auto out =
        feed({finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f),
              finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f),  // a second finger: ignored
              finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
              mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1),  // no mouse while a finger holds
              mouseMotion(2, 2), finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
              finger(SDL_FINGERUP, 8, 0.8f, 0.8f), finger(SDL_FINGERUP, 7, 0.5f, 0.25f),
              finger(SDL_FINGERDOWN, 8, 0.1f, 0.0f)});  // free again: takes over
    ASSERT_EQ(out.size(), 4u);
    // Fractions scale straight to pixels: 0.25 * 720 = 180, and (1 - 0.75) * 1280 = 320.
    expectPointer(out[0], Kind::PointerDown, {180, 320});
    expectPointer(out[1], Kind::PointerMove, {360, 640});
    expectPointer(out[2], Kind::PointerUp, {360, 960});
    // Finger 8 was ignored while finger 7 held, but a new press after that release counts. Its y
    // of 0 is the top edge, hence 1280.
    expectPointer(out[3], Kind::PointerDown, {72, 1280});
}

TEST_F(SdlEvents, LeavingTheAppEndsAPressAndReportsFocusAndBackground) {
    auto out =
        feed({mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
              mouseButton(SDL_MOUSEBUTTONUP, 60, 60)});
    ASSERT_EQ(out.size(), 3u);
    // A focus event has no position, so the release is reported where the pointer was last seen:
    // 50 * 2 = 100 and 1280 - 100 = 1180. The real button release that follows adds no second
    // PointerUp.
    expectPointer(out[1], Kind::PointerUp, {100, 1180});
    EXPECT_EQ(out[2].kind, Kind::FocusLost);

    // The finger is accepted only because the earlier mouse press has already ended.
    out = feed({finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), plain(SDL_APP_WILLENTERBACKGROUND),
                plain(SDL_APP_DIDENTERFOREGROUND), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[1].kind, Kind::PointerUp);
    EXPECT_EQ(out[2].kind, Kind::Background);
    EXPECT_EQ(out[3].kind, Kind::Foreground);
    EXPECT_EQ(out[4].kind, Kind::FocusGained);

    // Restoring counts as coming back only after a minimise (not after un-maximising).
    out = feed({windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_MINIMIZED),
                windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_RESTORED)});
    // Four events give two: the first restore has no minimise before it, and the last finds it
    // already used up.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, Kind::Background);
    EXPECT_EQ(out[1].kind, Kind::Foreground);
}

TEST_F(SdlEvents, ReportsResizeInPixelsAndQuit) {
    // The resize below must report these pixel sizes, 800 x 600, and not the window's 400 x 300,
    // since the event itself holds zeros.
    translator_.setSizes(400, 300, 800, 600);
    const auto out = feed(
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), plain(SDL_QUIT), plain(SDL_APP_TERMINATING)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, Kind::Resize);
    EXPECT_EQ(out[0].width, 800);
    EXPECT_EQ(out[0].height, 600);
    EXPECT_EQ(out[1].kind, Kind::Quit);
    EXPECT_EQ(out[2].kind, Kind::Quit);
}

// Covers the name table directly, then its effect on events. Android's back key shares "escape"
// with the Escape key, and a key without a name gives an empty string.
TEST_F(SdlEvents, NamesKeysAndSkipsRepeats) {
    const struct {
        SDL_Keycode sym;
        const char* name;
    } cases[] = {{SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
                 {SDLK_UP, "up"},         {SDLK_DOWN, "down"},
                 {SDLK_a, "a"},           {SDLK_w, "w"},
                 {SDLK_s, "s"},           {SDLK_d, "d"},
                 {SDLK_z, "z"},           {SDLK_0, "0"},
                 {SDLK_9, "9"},           {SDLK_SPACE, "space"},
                 {SDLK_ESCAPE, "escape"}, {SDLK_AC_BACK, "escape"},
                 {SDLK_RETURN, "enter"},  {SDLK_F5, "f5"},
                 {SDLK_LSHIFT, "shift"},  {SDLK_MINUS, "-"},
                 {SDLK_CAPSLOCK, ""}};
    for (const auto& c : cases) EXPECT_EQ(sdlKeyName(c.sym), c.name) << c.name;

    const auto out = feed({key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_SPACE, true),
                           key(SDL_KEYUP, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_CAPSLOCK)});
    // The repeated press is dropped, and so is Caps Lock, whose name is empty.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, Kind::KeyDown);
    EXPECT_EQ(out[0].key, "space");
    EXPECT_EQ(out[1].kind, Kind::KeyUp);
    EXPECT_EQ(out[1].key, "space");
}

}  // namespace
}  // namespace th

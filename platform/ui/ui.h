// User-interface widgets, placed in screen pixels (origin bottom-left, as the camera's screen
// points). A widget is a scene object with a UiRect; its other components say what it shows.
// Drawing order is scene order; inactive objects are neither drawn nor hit.
//
// Placement: a UI object's transform is where it is on the screen. Its world position is the
// centre of its screen rect, in pixels, with z as authored (0 unless set: a flight marker's z
// shifts the depth its screen point is projected at); its rect is its size scaled by its world
// scale (x, y), centred there. So a UI marker's position reads as a screen point, writing a
// widget's position (a move tween, a copy placed by instantiate) moves it on the screen, and a
// panel's scale shrinks its content toward the panel's centre. Drawing, hit testing and every
// other reader go through screenRectOf and follow this.
//
// Layout: the UiRect fields say where the transform goes. The parent rect is the parent's rect
// if the parent has a UiRect, else the screen (under a parent without a UiRect, that parent's
// transform applies as to any child). The anchor is a point of the parent rect, and the rect's
// pivot sits `offset` pixels from it, unscaled; `stretch` fills the parent rect, `offset` pixels
// from its centre. layoutUi() applies this to the transforms (the world runs it at the start of
// every frame; screenRectOf runs it for what it reads, when something changed): a position
// written since the last layout is taken as the new offset, so a moved widget stays where it was
// moved, also when the screen size changes. A copy keeps the placement it was given.
//
// Reading a rect is cheap while nothing it depends on changed: screenRectOf keeps the rect it
// last computed and gives it again while the widget and each of its ancestors keep their
// transform (no move, scale, tween step or reparenting), the UI ancestors their fields, and the
// screen its size; any of those changes, also within a frame, and it lays out and computes anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

struct ScreenRect {
    Vec2 min{0.0f}, max{0.0f};
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    Vec2 size() const { return max - min; }
};

class UiRect : public ComponentOf<UiRect> {
  public:
    Vec2 anchor{0.5f, 0.5f};  // point of the parent rect, 0..1 on each axis
    Vec2 pivot{0.5f, 0.5f};   // point of this rect placed at the anchor, 0..1
    Vec2 offset{0.0f};        // pixels from the anchor, before scaling
    Vec2 size{100.0f, 100.0f};
    bool stretch = false;  // fill the parent rect (anchor, pivot and size ignored)

    static const TypeInfo& Type();
    static void describe(TypeBuilder<UiRect>& t);

    // Unscaled size: `size`, or the parent rect's when stretched.
    Vec2 layoutSize(Vec2 screen) const;
    // Brings this object's transform in line with its layout (see Layout above).
    void place(Vec2 screen);

  private:
    friend ScreenRect screenRectOf(const Object& object, Vec2 screen);

    struct Fields {
        Vec2 anchor, pivot, offset, size;
        bool stretch;
        bool operator==(const Fields&) const = default;
    };
    Fields fields() const { return {anchor, pivot, offset, size, stretch}; }
    // Placing again would change nothing: laid out for this screen with these fields, and not
    // moved since.
    bool placedFor(Vec2 screen) const;
    // The rect last read still holds: this object and every ancestor are as they were then.
    bool rectFresh(Vec2 screen) const;

    // What place() last left: the object's transform version, the screen and the fields. A copy
    // counts as moved, so that it keeps the placement it is given, and reads its rect anew.
    struct Placed {
        Placed() = default;
        Placed(const Placed& other) : laidOut(other.laidOut) {}
        Placed& operator=(const Placed&) = delete;
        bool laidOut = false;
        uint64_t version = ~uint64_t{0};
        Vec2 screen{0.0f};
        Fields fields{};
        // The rect last read, with the transform version of the object and of each ancestor
        // (shifted left one bit, the low bit telling whether it had a UiRect) at that read.
        bool rectKnown = false;
        ScreenRect rect;
        std::vector<uint64_t> chain;
    };
    Placed placed_;
};

enum class TextAlign { Left, Center, Right };
std::vector<std::string> enumNames(TextAlign);

// A text label on the screen (with a UiRect) drawn in its rect.
class Text : public ComponentOf<Text> {
  public:
    std::string text;
    float fontSize = 32.0f;  // pixels
    Vec4 color{1.0f};
    TextAlign alignment = TextAlign::Center;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Text>& t);
};

// A text label in the 3D world at its object's transform (height in world units).
class WorldText : public ComponentOf<WorldText> {
  public:
    std::string text;
    float height = 0.5f;
    Vec4 color{1.0f};

    static const TypeInfo& Type();
    static void describe(TypeBuilder<WorldText>& t);
};

enum class FillMethod { None, Horizontal, Vertical, Radial };
std::vector<std::string> enumNames(FillMethod);

// A coloured rectangle or a named built-in sprite ("circle", "rounded", "diamond", ...).
class Image : public ComponentOf<Image> {
  public:
    Vec4 color{1.0f};
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    // The look of a plain or "rounded" shape (a panel, a row): its corner radius in pixels (0:
    // the sprite's own, a quarter of the shorter side for "rounded"); a vertical shade, lighter
    // toward the top and darker toward the bottom by this share of the colour; an edge of
    // `border` pixels inside the shape in `borderColor`; a soft drop shadow `shadow` pixels below,
    // blurred as wide, in `shadowColor`.
    float cornerRadius = 0.0f;
    float shade = 0.0f;
    float border = 0.0f;
    Vec4 borderColor{1.0f};
    float shadow = 0.0f;
    Vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.4f};
    // A press target (see UiHitTester): on by default, so that a panel's backdrop or a full-screen
    // overlay keeps presses from what is drawn below it. Off for decorations that must let a press
    // through to the widget or piece below (labels, icons, a blocker over a button).
    bool raycastTarget = true;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Image>& t);
};

// A bar with a value between minValue and maxValue; the value is always kept in that range.
class Slider : public ComponentOf<Slider> {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    Vec4 backgroundColor{0.2f, 0.2f, 0.2f, 1.0f};
    Vec4 fillColor{0.3f, 0.8f, 0.3f, 1.0f};

    float value() const { return value_; }
    void setValue(float v);
    void setMaxValue(float max);

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Slider>& t);
    void start() override { setValue(value_); }

  private:
    float value_ = 0.0f;
};

// Calls `operation` (a named operation of `target`'s type) when pressed and released over it;
// a press cancelled by World::cancelPointerCapture does not click.
class Button : public ComponentOf<Button> {
  public:
    ComponentRef target;
    std::string operation;
    bool interactable = true;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Button>& t);
    void onPointerUp() override;
    // What a press and release over the button does; also used by the automation driver.
    bool click();
};

// The screen rect of an object with a UiRect (laid out first with its UI ancestors); an object
// without one has its parent's rect, the screen at the root.
ScreenRect screenRectOf(const Object& object, Vec2 screen);
// Lays out every UI object of the scene, templates included (see Layout above).
void layoutUi(Scene& scene, Vec2 screen);

// Which widget a press at `point` goes to, for the frame loop's pointer dispatch (UiHitTester,
// world.h). The press targets are the
// active, enabled Buttons and the Images with raycastTarget. Of those under the press, the topmost
// (last in drawing order) takes it, and nothing below hears of it: no widget, no piece. So an open
// panel or the dimming overlay (drawn above the in-level HUD, below the panels) makes everything
// under it unpressable. A target inside a button (its background or icon) passes the press to
// that button; a target that is no button (an overlay, a panel's backdrop) swallows it.
ObjectRef uiHitTest(const Scene& scene, Vec2 point, Vec2 screen);

// Sets a label's text only when it differs (labels are written every frame).
void setText(Text* label, const std::string& text);

}  // namespace th

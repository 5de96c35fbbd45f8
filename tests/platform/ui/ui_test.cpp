#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/physics/collider.h"
#include "platform/world/world.h"

using namespace th;

namespace {

class Clicks : public ComponentOf<Clicks> {
  public:
    int clicked = 0, pressed = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Clicks>("Clicks");
        return t;
    }
    static void describe(TypeBuilder<Clicks>& t) { t.op("Click", &Clicks::Click); }
    void Click() { ++clicked; }
    void onPointerDown() override { ++pressed; }
};

InputEvent pointer(InputEvent::Kind kind, Vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    return e;
}

ObjectRef widget(Scene& scene, const char* name, ObjectRef parent, Vec2 anchor, Vec2 size,
                 Vec2 offset = {}) {
    ObjectRef o = scene.create(name, parent);
    auto& r = o->add<UiRect>();
    r.anchor = anchor;
    r.size = size;
    r.offset = offset;
    return o;
}

// A collider at the origin, in front of the main camera: the pointer's ray at the screen centre
// hits it.
ObjectRef pieceInView(Scene& scene) {
    ObjectRef cam = scene.create("Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0, 0, -10});
    cam->add<Camera>();
    ObjectRef piece = scene.create("Piece");
    piece->add<Collider>();
    return piece;
}

}  // namespace

TEST(Ui, RectsAnchorInTheirParentAndScaleAboutTheirCentre) {
    Scene scene;
    const Vec2 screen(720, 1280);
    ObjectRef panel = widget(scene, "panel", nullptr, {0.5f, 0.5f}, {400, 200});
    ObjectRef corner = widget(scene, "corner", panel, {1, 1}, {40, 20}, {-30, -20});
    struct Case {
        float panelScale;
        ScreenRect panelRect, cornerRect;
    };
    const Case cases[] = {
        // Open: the panel is centred, the child sits near its top-right corner.
        {1.0f, {{160, 540}, {560, 740}}, {{510, 710}, {550, 730}}},
        // Halfway through a pop-in the content shrinks toward the panel's centre with it.
        {0.5f, {{260, 590}, {460, 690}}, {{435, 675}, {455, 685}}},
        // Closed: everything collapses onto the centre.
        {0.0f, {{360, 640}, {360, 640}}, {{360, 640}, {360, 640}}},
    };
    for (const Case& c : cases) {
        panel->setLocalScale(Vec3(c.panelScale));
        const ScreenRect p = screenRectOf(*panel, screen);
        const ScreenRect k = screenRectOf(*corner, screen);
        EXPECT_EQ(p.min, c.panelRect.min) << c.panelScale;
        EXPECT_EQ(p.max, c.panelRect.max) << c.panelScale;
        EXPECT_EQ(k.min, c.cornerRect.min) << c.panelScale;
        EXPECT_EQ(k.max, c.cornerRect.max) << c.panelScale;
        // The transform is where the rect is: its centre, z = 0.
        EXPECT_EQ(corner->position(), Vec3((k.min + k.max) * 0.5f, 0.0f)) << c.panelScale;
    }
}

// A UI marker's position reads as its screen point: projected into the world at a depth with the
// camera's screen-to-world, it projects back onto the marker, wherever the marker sits.
TEST(Ui, MarkerPositionProjectsIntoTheWorldAndBack) {
    World w;
    ObjectRef cam = w.scene().create("Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0, 12, -9});
    cam->setEulerAngles({55, 10, 0});
    cam->add<Camera>();
    ObjectRef canvas = w.scene().create("Canvas");
    canvas->add<UiRect>().stretch = true;
    ObjectRef panel = widget(w.scene(), "Panel", canvas, {0.7f, 0.3f}, {300, 200}, {-20, 15});
    const ObjectRef markers[] = {
        widget(w.scene(), "TopLeft", canvas, {0, 1}, {10, 10}, {40, -60}),
        widget(w.scene(), "InPanel", panel, {1, 0}, {10, 10}, {-25, 30}),
        widget(w.scene(), "Centre", nullptr, {0.5f, 0.5f}, {10, 10}),
    };
    panel->setLocalScale(Vec3(0.8f));
    w.frame(1.0f / 60);
    const Camera& camera = *w.mainCamera();
    for (const ObjectRef& m : markers) {
        SCOPED_TRACE(m->name());
        const ScreenRect r = screenRectOf(*m, w.screenSize());
        const Vec3 p = m->position();
        EXPECT_NEAR(glm::distance(Vec2(p), (r.min + r.max) * 0.5f), 0.0f, 1e-3f);
        EXPECT_EQ(p.z, 0.0f);
        const Vec3 world = camera.screenToWorld(p + Vec3(0, 0, 19), w.screenSize());
        const Vec3 back = camera.worldToScreen(world, w.screenSize());
        EXPECT_NEAR(glm::distance(back, p + Vec3(0, 0, 19)), 0.0f, 1e-2f);
    }
    // The scaled panel's marker is pulled toward the panel's centre.
    const Vec3 centre = panel->position();
    EXPECT_NEAR(markers[1]->position().x - centre.x, 0.8f * (150 - 25), 1e-3f);
}

// As the main-menu flights do it: a copy of a UI item is placed on a start widget, parented to
// it, and moved to another widget's position; it lands on that widget's rect, is hit there, and
// keeps its place (as a moved widget does) when the screen size changes.
TEST(Ui, ACopyMovedToAnotherItemLandsOnItsRect) {
    World w;
    UiHitTester hits(w);
    ObjectRef canvas = w.scene().create("Canvas");
    canvas->add<UiRect>().stretch = true;
    ObjectRef start = widget(w.scene(), "Start", canvas, {0.2f, 0.1f}, {80, 80});
    ObjectRef meter = widget(w.scene(), "Meter", canvas, {1, 1}, {300, 60}, {-170, -50});
    ObjectRef target = widget(w.scene(), "Target", meter, {0, 0.5f}, {40, 40}, {30, 0});
    ObjectRef item = w.scene().createTemplate("Item");
    item->add<UiRect>().size = {40, 40};
    item->add<Image>();
    w.frame(1.0f / 60);

    ObjectRef copy = w.scene().instantiate(item, start->position(), Quat(1, 0, 0, 0));
    copy->setParent(start, true);
    EXPECT_NEAR(glm::distance(screenRectOf(*copy, w.screenSize()).min, Vec2(124, 108)), 0.0f,
                1e-3f);
    w.tweens().move(copy, target->position(), 0.35f);
    w.run(0.2f);
    const ScreenRect goal = screenRectOf(*target, w.screenSize());
    EXPECT_GT(glm::distance(screenRectOf(*copy, w.screenSize()).min, goal.min), 1.0f);
    w.run(0.3f);
    const ScreenRect landed = screenRectOf(*copy, w.screenSize());
    EXPECT_NEAR(glm::distance(landed.min, goal.min), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(landed.max, goal.max), 0.0f, 1e-3f);
    EXPECT_EQ(hits.hitTest((goal.min + goal.max) * 0.5f), copy);

    // Twice the width: the start widget follows its anchor, the copy keeps its place on it.
    const Vec2 fromStart = Vec2(copy->position() - start->position());
    w.setScreenSize({1440, 1280});
    w.frame(1.0f / 60);
    EXPECT_NEAR(start->position().x, 288.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(Vec2(copy->position() - start->position()), fromStart), 0.0f, 1e-3f);
}

TEST(Ui, SliderValueStaysInItsRange) {
    Slider s;
    s.maxValue = 10;
    s.setValue(12);
    EXPECT_EQ(s.value(), 10);
    s.setValue(-3);
    EXPECT_EQ(s.value(), 0);
    s.setValue(7);
    s.setMaxValue(5);
    EXPECT_EQ(s.value(), 5);
}

// A button over a piece takes the press: the piece behind it never hears of it, and the button
// calls its operation by name on release over it. An inactive button is not hit.
TEST(Ui, ButtonTakesThePressFromThePieceBehindIt) {
    World w;
    UiHitTester hits(w);
    w.setPointerBlocker(&hits);
    ObjectRef piece = pieceInView(w.scene());
    Clicks& behind = piece->add<Clicks>();

    ObjectRef target = w.scene().create("Flow");
    Clicks& flow = target->add<Clicks>();
    ObjectRef button = widget(w.scene(), "Button", nullptr, {0.5f, 0.5f}, {200, 100});
    Button& b = button->add<Button>();
    b.target = flow.ref();
    b.operation = "Click";

    auto tap = [&](Vec2 at) {
        w.input().push(pointer(InputEvent::Kind::PointerDown, at));
        w.frame(1.0f / 60);
        w.input().push(pointer(InputEvent::Kind::PointerUp, at));
        w.frame(1.0f / 60);
    };
    const Vec2 centre = w.screenSize() * 0.5f;
    tap(centre);
    EXPECT_EQ(flow.clicked, 1);
    EXPECT_EQ(behind.pressed, 0);

    button->setActive(false);
    tap(centre);
    EXPECT_EQ(flow.clicked, 1);
    EXPECT_EQ(behind.pressed, 1);

    // Released away from the button: no click.
    button->setActive(true);
    w.input().push(pointer(InputEvent::Kind::PointerDown, centre));
    w.frame(1.0f / 60);
    w.input().push(pointer(InputEvent::Kind::PointerUp, centre + Vec2(300, 0)));
    w.frame(1.0f / 60);
    EXPECT_EQ(flow.clicked, 1);

    // A button naming an operation its target lacks says so instead of crashing.
    b.operation = "Nope";
    EXPECT_FALSE(b.click());
    EXPECT_TRUE(w.log().contains("no operation \"Nope\" on component Clicks"));
    w.setPointerBlocker(nullptr);
}

// The topmost press target under the pointer takes the press. An overlay drawn over a button
// swallows it unless it is authored as no press target; an image inside a button passes the press
// on to that button.
TEST(Ui, TopmostPressTargetTakesThePress) {
    World w;
    UiHitTester hits(w);
    const Vec2 centre = w.screenSize() * 0.5f;
    ObjectRef button = widget(w.scene(), "Button", nullptr, {0.5f, 0.5f}, {200, 100});
    button->add<Button>();
    ObjectRef icon = widget(w.scene(), "Icon", button, {0.5f, 0.5f}, {50, 50});
    icon->add<Image>();
    ObjectRef overlay = widget(w.scene(), "Overlay", nullptr, {0.5f, 0.5f}, {720, 1280});
    Image& dim = overlay->add<Image>();

    const struct {
        const char* what;
        bool overlayShown, overlayTakesPresses;
        Vec2 at;
        ObjectRef expected;
    } cases[] = {
        {"overlay over the button", true, true, centre, overlay},
        {"overlay that lets presses through", true, false, centre, button},
        {"icon of the button", false, true, centre, button},
        {"button's edge", false, true, centre + Vec2(90, 0), button},
        {"beside the button", false, true, centre + Vec2(120, 0), nullptr},
    };
    for (const auto& c : cases) {
        overlay->setActive(c.overlayShown);
        dim.raycastTarget = c.overlayTakesPresses;
        EXPECT_EQ(hits.hitTest(c.at), c.expected) << c.what;
    }
}

namespace {

// Counts the pointer moments it hears; what it saw of a cancel at its release.
class Held : public ComponentOf<Held> {
  public:
    int downs = 0, drags = 0, ups = 0, cancelledUps = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Held>("Held");
        return t;
    }
    static void describe(TypeBuilder<Held>&) {}
    void onPointerDown() override { ++downs; }
    void onPointerDrag() override { ++drags; }
    void onPointerUp() override {
        ++ups;
        cancelledUps += world().pointerCancelled();
    }
};

// Opens a "modal panel" from its own button: cancels the capture while its release is heard.
class OpensModal : public ComponentOf<OpensModal> {
  public:
    int opened = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<OpensModal>("OpensModal");
        return t;
    }
    static void describe(TypeBuilder<OpensModal>& t) { t.op("Open", &OpensModal::Open); }
    void Open() {
        ++opened;
        world().cancelPointerCapture();
    }
};

}  // namespace

// A cancelled press: its target hears one release at once, then nothing of the rest of the press,
// until a new press starts afresh.
TEST(PointerCapture, ACancelledPressReachesNothingMore) {
    World w;
    ObjectRef piece = pieceInView(w.scene());
    Held& held = piece->add<Held>();
    const Vec2 centre = w.screenSize() * 0.5f;

    w.cancelPointerCapture();  // between presses: nothing to let go
    EXPECT_EQ(held.ups, 0);

    w.input().push(pointer(InputEvent::Kind::PointerDown, centre));
    w.frame(1.0f / 60);
    w.frame(1.0f / 60);
    ASSERT_EQ(held.downs, 1);
    ASSERT_EQ(held.drags, 1);
    ASSERT_EQ(w.pointerTarget(), piece);

    w.cancelPointerCapture();
    EXPECT_EQ(held.ups, 1);
    EXPECT_EQ(held.cancelledUps, 1);
    EXPECT_FALSE(w.pointerCancelled());
    EXPECT_FALSE(w.pointerTarget());
    w.cancelPointerCapture();
    EXPECT_EQ(held.ups, 1) << "a second cancel finds nothing";

    w.input().push(pointer(InputEvent::Kind::PointerMove, centre + Vec2(10, 0)));
    w.frame(1.0f / 60);
    w.frame(1.0f / 60);
    EXPECT_TRUE(w.input().pointerHeld()) << "the finger itself is still down";
    EXPECT_EQ(held.drags, 1);
    w.input().push(pointer(InputEvent::Kind::PointerUp, centre));
    w.frame(1.0f / 60);
    EXPECT_EQ(held.ups, 1);

    w.input().push(pointer(InputEvent::Kind::PointerDown, centre));
    w.frame(1.0f / 60);
    w.input().push(pointer(InputEvent::Kind::PointerUp, centre));
    w.frame(1.0f / 60);
    EXPECT_EQ(held.downs, 2);
    EXPECT_EQ(held.ups, 2);
    EXPECT_EQ(held.cancelledUps, 1);
}

// A button whose press is cancelled does not click; a button whose click itself cancels (a panel
// button opening a modal panel) clicks once and hears its release once.
TEST(PointerCapture, AButtonClicksOnlyOnARealRelease) {
    World w;
    UiHitTester hits(w);
    w.setPointerBlocker(&hits);
    ObjectRef flow = w.scene().create("Flow");
    OpensModal& modal = flow->add<OpensModal>();
    ObjectRef button = widget(w.scene(), "Button", nullptr, {0.5f, 0.5f}, {200, 100});
    Button& b = button->add<Button>();
    b.target = modal.ref();
    b.operation = "Open";
    Held& held = button->add<Held>();
    const Vec2 centre = w.screenSize() * 0.5f;

    w.input().push(pointer(InputEvent::Kind::PointerDown, centre));
    w.frame(1.0f / 60);
    w.cancelPointerCapture();
    EXPECT_EQ(held.cancelledUps, 1);
    w.input().push(pointer(InputEvent::Kind::PointerUp, centre));
    w.frame(1.0f / 60);
    EXPECT_EQ(modal.opened, 0) << "released over the button, but the press was cancelled";

    w.input().push(pointer(InputEvent::Kind::PointerDown, centre));
    w.frame(1.0f / 60);
    w.input().push(pointer(InputEvent::Kind::PointerUp, centre));
    w.frame(1.0f / 60);
    EXPECT_EQ(modal.opened, 1);
    EXPECT_EQ(held.ups, 2);
    EXPECT_EQ(held.cancelledUps, 1);
    w.setPointerBlocker(nullptr);
}

// A rect read again gives what the widget shows now: whatever moved, scaled, resized or re-anchored
// it (the widget, a UI ancestor, a plain ancestor, a tween step, the screen) since the last read,
// within the same frame, and the press finds it there.
TEST(Ui, HitTestingSeesWhatChangedSinceTheLastRead) {
    struct Scene3 {
        World w;
        UiHitTester hits{w};
        ObjectRef holder, panel, button;
        UiRect *panelRect = nullptr, *buttonRect = nullptr;
        Scene3() {
            holder = w.scene().create("Holder");
            panel = widget(w.scene(), "Panel", holder, {0.5f, 0.5f}, {400, 400});
            button = widget(w.scene(), "Button", panel, {0.5f, 0.5f}, {100, 50});
            button->add<Button>();
            panelRect = panel->get<UiRect>();
            buttonRect = button->get<UiRect>();
        }
    };
    const struct {
        const char* what;
        std::function<void(Scene3&)> change;
        Vec2 centre, size;
    } cases[] = {
        {"button moved",
         [](Scene3& s) {
             s.button->setLocalPosition({120, 0, 0});
         },
         {480, 640},
         {100, 50}},
        {"panel halfway through a move tween",
         [](Scene3& s) {
             s.w.tweens().move(s.panel, {560, 640, 0}, 1.0f).setEase(Ease::Linear);
             s.w.tweens().update(0.5f);
         },
         {460, 640},
         {100, 50}},
        {"panel popping in",
         [](Scene3& s) { s.panel->setLocalScale(Vec3(0.5f)); },
         {360, 640},
         {50, 25}},
        {"plain ancestor moved",
         [](Scene3& s) {
             s.holder->setLocalPosition({50, 0, 0});
         },
         {410, 640},
         {100, 50}},
        {"button resized",
         [](Scene3& s) {
             s.buttonRect->size = {300, 100};
         },
         {360, 640},
         {300, 100}},
        {"button anchored to the panel's corner",
         [](Scene3& s) {
             s.buttonRect->anchor = {1, 1};
         },
         {560, 840},
         {100, 50}},
        {"stretched button over a grown panel",
         [](Scene3& s) {
             s.buttonRect->stretch = true;
             (void)screenRectOf(*s.button, s.w.screenSize());
             s.panelRect->size = {600, 500};
         },
         {360, 640},
         {600, 500}},
        {"screen resized",
         [](Scene3& s) {
             s.w.setScreenSize({1000, 2000});
         },
         {500, 1000},
         {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene3 s;
        const Vec2 before = s.w.screenSize() * 0.5f;
        ASSERT_EQ(s.hits.hitTest(before), s.button);
        (void)screenRectOf(*s.button, s.w.screenSize());

        c.change(s);
        const ScreenRect r = screenRectOf(*s.button, s.w.screenSize());
        EXPECT_EQ((r.min + r.max) * 0.5f, c.centre);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_EQ(s.hits.hitTest(c.centre), s.button);
        const Vec2 justOutside = c.centre + Vec2(c.size.x * 0.5f + 1.0f, 0.0f);
        EXPECT_NE(s.hits.hitTest(justOutside), s.button);

        // The frame's own layout agrees with what was read.
        layoutUi(s.w.scene(), s.w.screenSize());
        const ScreenRect laidOut = screenRectOf(*s.button, s.w.screenSize());
        EXPECT_EQ(laidOut.min, r.min);
        EXPECT_EQ(laidOut.max, r.max);
    }
}

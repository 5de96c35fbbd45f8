// The scene as the renderer receives it: what SceneRenderer puts in the RenderList, headless.
#include "platform/render/scene_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/camera/camera.h"
#include "platform/particles/particle_effect.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/visual/primitive_meshes.h"

namespace th {
namespace {

// Checks the list that SceneRenderer makes from a world, without drawing anything. A test loads a
// scene from JSON text, which also runs one frame, may then change objects, the screen size or the
// input, and calls build() to fill the fixture's one RenderList. The checks read that list by
// position, so the order of the objects in the JSON matters. World, renderer and list live for one
// test, which lets a test build several times and check that a message is logged once or that an
// old entry is gone.
constexpr float kDt = 1.0f / 60.0f;

// The constructor adds the test meshes before any load, because a scene that names a mesh the
// world does not have fails to load.
class SceneRendererTest : public ::testing::Test {
  protected:
    // Loads `objects` (the body of a scene file's "objects" list) and runs one frame.
    void load(const std::string& objects) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the frame is
        // skipped but the test goes on. The last log line is added to the message to show why the
        // load failed.
        ASSERT_TRUE(
            loadSceneFromString(w, "{\"objects\": [" + objects + "]}", "scene_renderer_test.json"))
            << w.log().since(0).back();
        w.frame(kDt);
    }
    Object& at(const std::string& path) {
        const ObjectRef o = w.scene().findByPath(path);
        // A reference cannot be empty, so a wrong path throws; gtest reports the exception as a
        // failure of that test alone.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    const gfx::RenderList& build() {
        // Every call refills the same list, so a reference kept from an earlier call sees the new
        // contents, and one to an element may no longer be valid. Copy what has to be compared
        // across two builds.
        renderer.build(w, list);
        return list;
    }
    template <class T>
    const T& ui(size_t i) const {
        // EXPECT does not stop the function, so the index is tested again below before it is used.
        // A wrong kind makes get_if return null, and both cases end in the throw.
        EXPECT_LT(i, list.ui.size());
        const T* item = i < list.ui.size() ? std::get_if<T>(&list.ui[i]) : nullptr;
        if (!item)
            throw std::runtime_error("ui item " + std::to_string(i) +
                                     " is not of the expected kind");
        return *item;
    }

    // A game's meshes: a family of pieces, and a body with tips drawn over it in their colour.
    SceneRendererTest() {
        const auto box = [](int, gfx::Detail) { return gfx::makeBox(); };
        piece = w.meshes().add({"Piece", 9, box});
        MeshEntry body{"Tipped", 0, box};
        // The overlay is given by name, so the body can be added before the mesh it refers to. The
        // colour has no alpha of its own; the drawn overlay takes that from the body's renderer.
        body.overlay = "Tips";
        body.overlayColor = {0.9f, 0.9f, 0.9f};
        tipped = w.meshes().add(std::move(body));
        tips = w.meshes().add({"Tips", 0, box});
    }

    World w;
    MeshId piece = 0, tipped = 0, tips = 0;
    SceneRenderer renderer;
    gfx::RenderList list;
};

// Ends without a comma, so a test that appends more objects starts its own text with one. The same
// text alone is a full list with one object.
const char* const kCamera =
    R"({"name": "Cam", "tag": "MainCamera", "position": [0, 10, -8], "rotation": [50, 0, 0],
    "components": {"Camera": {"fieldOfView": 55, "backgroundColor": [0.1, 0.2, 0.3, 1]}}})";

TEST_F(SceneRendererTest, MeshesSitAtTheirObjectsWorldTransformWithTheirKindAndPattern) {
    load(std::string(kCamera) + R"(,
        {"name": "Parent", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
            {"name": "Box", "position": [0.5, 0, 0], "rotation": [-90, 0, 0],
             "components": {"MeshRenderer": {"mesh": "Box", "color": [0.2, 0.4, 0.6, 0.5], "castShadows": false}}}]},
        {"name": "Sphere", "components": {"MeshRenderer": {"mesh": "Sphere", "pattern": "Dots"}}},
        {"name": "Cylinder", "components": {"MeshRenderer": {"mesh": "Cylinder", "pattern": "Checker"}}},
        {"name": "Plane", "components": {"MeshRenderer": {"mesh": "Plane", "pattern": "Rings"}}},
        {"name": "Seven", "components": {"MeshRenderer": {"mesh": "Piece", "digit": 7, "pattern": "Stripes"}}},
        {"name": "Torus", "components": {"MeshRenderer": {"mesh": "Torus"}}},
        {"name": "Tipped", "components": {"MeshRenderer": {"mesh": "Tipped", "color": [1, 0, 0, 0.5], "pattern": "Dots"}}})");

    const gfx::RenderList& l = build();
    struct Expected {
        MeshId mesh;
        gfx::Pattern pattern;
    };
    // Entries follow the order of the scene, with children in their parent's place. Parent draws
    // nothing itself, and Tipped gives two entries, body then tips, so seven renderers make eight
    // instances.
    const Expected expected[] = {
        {kBoxMesh, gfx::Pattern::Plain},        {kSphereMesh, gfx::Pattern::Dots},
        {kCylinderMesh, gfx::Pattern::Checker}, {kPlaneMesh, gfx::Pattern::Rings},
        {piece, gfx::Pattern::Stripes},         {kTorusMesh, gfx::Pattern::Plain},
        {tipped, gfx::Pattern::Dots},           {tips, gfx::Pattern::Plain},
    };
    ASSERT_EQ(l.meshes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(l.meshes[i].mesh, expected[i].mesh) << i;
        EXPECT_EQ(l.meshes[i].pattern, expected[i].pattern) << i;
    }

    const gfx::MeshInstance& box = l.meshes[0];
    EXPECT_EQ(box.model, at("Parent/Box").localToWorld());
    // The fourth column of the matrix is the translation. The parent's turn of 90 degrees about y
    // sends +x to -z, so 0.5 times the scale of 2 moves the box from (1, 2, 3) to (1, 2, 2).
    const Vec3 centre(box.model[3]);
    EXPECT_NEAR(glm::distance(centre, Vec3(1, 2, 2)), 0.0f,
                1e-5f);  // 0.5 along the turned x, doubled
    EXPECT_EQ(box.color, Vec4(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_FALSE(box.castsShadow);
    // The digit written in the scene arrives as the variant for a mesh that has several.
    EXPECT_EQ(l.meshes[4].variant, 7);
    EXPECT_EQ(l.meshes[5].variant, 0) << "a single mesh has no variant";
    // The tips share the body's transform and alpha but have their own colour.
    EXPECT_EQ(l.meshes[7].model, l.meshes[6].model);
    EXPECT_EQ(l.meshes[7].color, Vec4(0.9f, 0.9f, 0.9f, 0.5f));
}

TEST_F(SceneRendererTest, InactiveObjectsAndDisabledComponentsAreNotDrawn) {
    load(std::string(kCamera) + R"(,
        {"name": "Shown", "components": {"MeshRenderer": {}, "WorldText": {"text": "x3"}}},
        {"name": "Off", "active": false, "components": {"MeshRenderer": {}, "WorldText": {"text": "x2"}}},
        {"name": "OffParent", "active": false, "children": [
            {"name": "Child", "components": {"MeshRenderer": {}, "UiRect": {}, "Image": {}}}]},
        {"name": "Disabled", "components": {"MeshRenderer": {}, "UiRect": {}, "Image": {}, "Text": {"text": "t"}}})");
    // These are switched off after the load has already run a frame, so the check also covers
    // components that were live before.
    Object& disabled = at("Disabled");
    disabled.get<MeshRenderer>()->setEnabled(false);
    disabled.get<Image>()->setEnabled(false);
    disabled.get<Text>()->setEnabled(false);

    const gfx::RenderList& l = build();
    ASSERT_EQ(l.meshes.size(), 1u);
    EXPECT_EQ(l.meshes[0].model, at("Shown").localToWorld());
    ASSERT_EQ(l.worldTexts.size(), 1u);
    EXPECT_EQ(l.worldTexts[0].text, "x3");
    EXPECT_TRUE(l.ui.empty());

    // Turning an object on shows it in the next list.
    at("OffParent").setActive(true);
    // Two and not three: the list starts afresh on each build, holding Shown and now Child. Off is
    // still inactive, and the one UI item is Child's image.
    EXPECT_EQ(build().meshes.size(), 2u);
    EXPECT_EQ(list.ui.size(), 1u);
}

TEST_F(SceneRendererTest, TheMainCameraGivesTheViewAndTheClearColour) {
    load(std::string(kCamera) + R"(,
        {"name": "Other", "position": [5, 5, 5], "components": {"Camera": {"backgroundColor": [1, 0, 0, 1]}}})");
    // Half as wide as high, so a projection made for another aspect ratio would not match.
    w.setScreenSize({500, 1000});
    const Camera& cam = *at("Cam").get<Camera>();
    const gfx::RenderList& l = build();
    // Exact equality holds because the expected matrices come from the same camera's own
    // functions. Other has no tag and a red background, so picking it would fail the checks below.
    EXPECT_EQ(l.camera.view, cam.view());
    EXPECT_EQ(l.camera.projection, cam.projection({500, 1000}));
    EXPECT_EQ(l.camera.position, Vec3(0, 10, -8));
    EXPECT_EQ(l.clearColor, Vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(SceneRendererTest, WithoutACameraOnlyTheUiIsDrawnAndTheFaultIsNamedOnce) {
    load(R"({"name": "Piece", "components": {"MeshRenderer": {}}},
            {"name": "Label", "components": {"UiRect": {}, "Text": {"text": "hi"}}})");
    // Without this line the empty debugLines below would prove nothing.
    w.debugLines().draw({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
    // Two builds with the same fault, so that the count of 1 below shows that the message is not
    // repeated.
    build();
    build();
    EXPECT_TRUE(list.meshes.empty());
    EXPECT_TRUE(list.debugLines.empty());
    EXPECT_EQ(list.ui.size(), 1u);
    EXPECT_EQ(
        w.log().count(
            "no active Camera in the scene (tag one \"MainCamera\"); the 3D scene is not drawn"),
        1u);
}

TEST_F(SceneRendererTest, WidgetsAreDrawnInSceneOrderInsideTheirRects) {
    load(R"({"name": "Canvas", "components": {"UiRect": {"stretch": true}}, "children": [
        {"name": "Panel", "components": {"UiRect": {"anchor": [0.5, 0.5], "size": [400, 200]},
                                          "Image": {"color": [0, 0, 1, 0.5], "sprite": "rounded"}},
         "children": [
            {"name": "Bar", "components": {"UiRect": {"anchor": [0, 0], "pivot": [0, 0], "size": [100, 20]},
                                            "Image": {"sprite": "circle", "fillMethod": "Radial", "fillAmount": 1.5}}},
            {"name": "Left", "components": {"UiRect": {"stretch": true}, "Text": {"text": "L", "fontSize": 40, "alignment": "Left"}}},
            {"name": "Right", "components": {"UiRect": {"stretch": true}, "Text": {"text": "R", "alignment": "Right"}}}]},
        {"name": "Button", "components": {"UiRect": {"anchor": [0.5, 0.1], "size": [200, 80]},
                                           "Image": {"color": [0, 1, 0, 1]}, "Button": {"interactable": false}},
         "children": [{"name": "Label", "components": {"UiRect": {"stretch": true}, "Text": {"text": "GO"}}}]}]})");
    w.setScreenSize({720, 1280});
    build();
    ASSERT_EQ(list.ui.size(), 6u);

    // The anchor is the middle of the 720 by 1280 screen, (360, 640), and the rect is centred on
    // it: 400 by 200 gives 160 to 560 across and 540 to 740 up.
    const auto& panel = ui<gfx::UiQuad>(0);
    EXPECT_EQ(panel.min, Vec2(160, 540));
    EXPECT_EQ(panel.max, Vec2(560, 740));
    EXPECT_EQ(panel.sprite, "rounded");
    EXPECT_EQ(panel.color, Vec4(0, 0, 1, 0.5f));
    EXPECT_EQ(panel.fill, 1.0f);

    const auto& bar = ui<gfx::UiQuad>(1);
    // Anchor and pivot at 0 put the bar's lower left corner on the panel's, and its size of 100 by
    // 20 does the rest.
    EXPECT_EQ(bar.min, Vec2(160, 540));
    EXPECT_EQ(bar.max, Vec2(260, 560));
    EXPECT_EQ(bar.fillDirection, gfx::Fill::Radial);
    EXPECT_EQ(bar.fill, 1.0f);  // kept to the range

    const auto& left = ui<gfx::UiText>(2);
    EXPECT_EQ(left.text, "L");
    EXPECT_EQ(left.align, gfx::TextAlign::Left);
    // A text is placed at the edge it aligns to and at half the height: x is 160 for Left, 560 for
    // Right, and y is 640. The wrap width is that of the rect.
    EXPECT_EQ(left.position, Vec2(160, 640));
    EXPECT_EQ(left.size, 40.0f);
    EXPECT_EQ(left.wrapWidth, 400.0f);
    EXPECT_EQ(ui<gfx::UiText>(3).align, gfx::TextAlign::Right);
    EXPECT_EQ(ui<gfx::UiText>(3).position, Vec2(560, 640));

    // A button that cannot be pressed looks it; its label comes after its image.
    const auto& button = ui<gfx::UiQuad>(4);
    // The authored colour is full green with alpha 1, so both must have been lowered. The total of
    // six items also shows that a disabled button has no darker copy beneath it.
    EXPECT_LT(button.color.g, 1.0f);
    EXPECT_LT(button.color.a, 1.0f);
    // The button's anchor is at 0.5 of 720 and 0.1 of 1280, so its centre, and that of the
    // stretched label, is (360, 128).
    EXPECT_EQ(ui<gfx::UiText>(5).position, Vec2(360, 128));
    EXPECT_EQ(ui<gfx::UiText>(5).align, gfx::TextAlign::Center);

    // A panel's pop-in scale shrinks its rect and the text inside alike.
    at("Canvas/Panel").setLocalScale({0.5f, 0.5f, 1.0f});
    build();
    // The panel shrinks about its centre at (360, 640), so its left edge moves from 160 to 260,
    // where the left text now starts, and the font size of 40 becomes 20.
    EXPECT_EQ(ui<gfx::UiQuad>(0).max - ui<gfx::UiQuad>(0).min, Vec2(200, 100));
    EXPECT_EQ(ui<gfx::UiText>(2).size, 20.0f);
    EXPECT_EQ(ui<gfx::UiText>(2).position, Vec2(260, 640));
}

// A panel's authored look reaches the renderer, and its drop shadow is drawn first, below it,
// as wide beyond it as it is blurred.
TEST_F(SceneRendererTest, APanelHasItsShadeBorderAndDropShadow) {
    load(R"({"name": "Canvas", "components": {"UiRect": {"stretch": true}}, "children": [
        {"name": "Panel", "components": {"UiRect": {"anchor": [0.5, 0.5], "size": [400, 200]},
            "Image": {"color": [0, 0, 1, 1], "sprite": "rounded", "cornerRadius": 24, "shade": 0.1,
                      "border": 3, "borderColor": [1, 1, 1, 0.2], "shadow": 10,
                      "shadowColor": [0, 0, 0, 0.5]}}},
        {"name": "Dot", "components": {"UiRect": {"size": [40, 40]},
            "Image": {"sprite": "circle", "shadow": 10}}}]})");
    w.setScreenSize({720, 1280});
    build();
    ASSERT_EQ(list.ui.size(), 3u) << "a shadow under the panel, none under the circle";
    const auto& shadow = ui<gfx::UiQuad>(0);
    const auto& panel = ui<gfx::UiQuad>(1);
    EXPECT_EQ(panel.cornerRadius, 24.0f);
    EXPECT_EQ(panel.shade, 0.1f);
    EXPECT_EQ(panel.border, 3.0f);
    EXPECT_EQ(panel.borderColor, Vec4(1, 1, 1, 0.2f));
    EXPECT_EQ(panel.softness, 0.0f);
    // With a shadow of 10 the rect grows by 5 on each side and moves down by 10: the bottom goes
    // down 15 and the top 5. The corner radius grows by the same 5, from 24 to 29, so the curves
    // stay parallel.
    EXPECT_EQ(shadow.min, panel.min + Vec2(-5, -15));
    EXPECT_EQ(shadow.max, panel.max + Vec2(5, -5));
    EXPECT_EQ(shadow.softness, 10.0f);
    EXPECT_EQ(shadow.cornerRadius, 29.0f);
    EXPECT_EQ(shadow.color, Vec4(0, 0, 0, 0.5f));
    // The border belongs to the panel alone; on the shadow it would draw a hard line in the blur.
    EXPECT_EQ(shadow.border, 0.0f);
}

// A live button stands on a darker copy of its shape; held, it sinks onto it with its label.
TEST_F(SceneRendererTest, AButtonHasDepthAndSinksWhileHeld) {
    // The world is given only the address, so this object has to live through all the frames
    // below.
    UiHitTester hits(w);
    w.setPointerBlocker(&hits);
    load(R"({"name": "Canvas", "components": {"UiRect": {"stretch": true}}, "children": [
        {"name": "Button", "components": {"UiRect": {"anchor": [0.5, 0.5], "size": [200, 80]},
                                           "Image": {"color": [0, 1, 0, 1], "sprite": "rounded"},
                                           "Button": {}},
         "children": [{"name": "Label", "components": {"UiRect": {"stretch": true}, "Text": {"text": "GO"}}}]}]})");
    w.setScreenSize({720, 1280});
    build();
    ASSERT_EQ(list.ui.size(), 3u);
    // Copies, not references, because the builds below refill the list and these values are
    // compared with the later ones.
    const gfx::UiQuad shade = ui<gfx::UiQuad>(0), face = ui<gfx::UiQuad>(1);
    // The centre (360, 640) less half of 200 by 80.
    EXPECT_EQ(face.min, Vec2(260, 600));
    EXPECT_EQ(shade.min, face.min - Vec2(0, 6)) << "below the face, drawn first";
    EXPECT_EQ(shade.sprite, "rounded");
    EXPECT_LT(shade.color.g, 0.7f);
    const Vec2 label = ui<gfx::UiText>(2).position;

    InputEvent down;
    down.kind = InputEvent::Kind::PointerDown;
    // The middle of the button. No release is pushed, so the button still counts as held when the
    // list is built.
    down.position = Vec2(360, 640);
    w.input().push(down);
    // The pushed event takes effect in a frame, so a build straight after the push would still
    // show the button raised.
    w.frame(kDt);
    build();
    ASSERT_EQ(list.ui.size(), 2u) << "no shade under a held button";
    // The face has dropped by 6 to where the darker copy was, at a height of 594, and its label
    // has moved by the same amount.
    EXPECT_EQ(ui<gfx::UiQuad>(0).min, shade.min);
    EXPECT_EQ(ui<gfx::UiText>(1).position, label - Vec2(0, 6));
}

TEST_F(SceneRendererTest, SliderFillFollowsTheValueBetweenMinAndMax) {
    load(R"({"name": "Bar", "components": {"UiRect": {"size": [300, 30]},
             "Slider": {"backgroundColor": [0, 0, 0, 1], "fillColor": [1, 1, 0, 1]}}})");
    Slider& slider = *at("Bar").get<Slider>();
    struct Case {
        float min, max, value, fill;
    };
    // The fill is the value's share of the range: 25 of 0 to 100 gives 0.25. A value of 30 in 10
    // to 20 is held at 20 and fills the bar, and -5 is held at 10 and leaves it empty.
    const Case cases[] = {
        {0, 100, 25, 0.25f}, {10, 20, 20, 1.0f}, {10, 20, 30, 1.0f},  // clamped by the slider
        {10, 20, -5, 0.0f},  {5, 5, 5, 0.0f},  // an empty range: an empty bar, no division by zero
    };
    for (const Case& c : cases) {
        // The range goes first, so that setValue works with the bounds of this case and not with
        // those of the one before.
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.setValue(c.value);
        build();
        ASSERT_EQ(list.ui.size(), 2u);
        const auto& background = ui<gfx::UiQuad>(0);
        const auto& fill = ui<gfx::UiQuad>(1);
        EXPECT_EQ(background.fill, 1.0f);
        EXPECT_EQ(background.color, Vec4(0, 0, 0, 1));
        EXPECT_EQ(fill.color, Vec4(1, 1, 0, 1));
        // Both quads have the same full rect; the value shows only in the fill fraction, not in
        // the size of the quad.
        EXPECT_EQ(fill.min, background.min);
        EXPECT_EQ(fill.max, background.max);
        EXPECT_EQ(fill.fillDirection, gfx::Fill::Horizontal);
        EXPECT_FLOAT_EQ(fill.fill, c.fill) << c.min << ".." << c.max << " at " << c.value;
    }
}

TEST_F(SceneRendererTest, AuthoringFaultsAreNamedOnceAndDrawNothingWrong) {
    load(std::string(kCamera) + R"(,
        {"name": "NoRect", "components": {"Text": {"text": "lost"}}},
        {"name": "Typo", "components": {"UiRect": {}, "Image": {"sprite": "hart"}}},
        {"name": "Twelve", "components": {"MeshRenderer": {"mesh": "Piece", "digit": 12}}},
        {"name": "Renamed", "components": {"MeshRenderer": {"mesh": "Box"}}})");
    // Set in code after the load, since a scene file with an unknown mesh name is refused and
    // would never reach the renderer.
    at("Renamed").get<MeshRenderer>()->mesh = "Crate";
    // Three builds repeat each fault three times, and each message below must still be counted
    // once.
    for (int i = 0; i < 3; ++i) build();
    EXPECT_TRUE(list.meshes.empty());
    // Only Typo is left: NoRect has no place on the screen, while an unknown sprite name costs the
    // image its shape but not its place.
    ASSERT_EQ(list.ui.size(), 1u);
    EXPECT_EQ(ui<gfx::UiQuad>(0).sprite, "");
    EXPECT_EQ(w.log().count("NoRect: an Image, Slider or Text needs a UiRect to be placed on the "
                            "screen; not drawn"),
              1u);
    EXPECT_EQ(w.log().count("Image on Typo: unknown sprite \"hart\"; drawn as a plain rectangle"),
              1u);
    // The digit passes the load and is refused only when the list is built; the limit of 9 is the
    // variant count given to Piece in the fixture.
    EXPECT_EQ(w.log().count("MeshRenderer on Twelve: digit is 12; expected 1 to 9, not drawn"), 1u);
    // The message lists the meshes in the order they were added, the platform's shapes first, so a
    // new shape or fixture mesh changes this text.
    EXPECT_EQ(
        w.log().count("MeshRenderer on Renamed: no mesh \"Crate\" (meshes: Box, RoundedBox, "
                      "Sphere, Cylinder, Cone, Torus, Plane, Piece, Tipped, Tips); not drawn"),
        1u);
}

// A scene naming a mesh the world does not have is not loaded, and the file, the field and the
// meshes there are named.
TEST_F(SceneRendererTest, AMeshNameOutsideTheCatalogueFailsTheLoad) {
    // Calls the loader directly because the fixture's load() asserts success. The misspelt name is
    // the fault under test and has to stay as it is.
    EXPECT_FALSE(loadSceneFromString(
        w, R"({"objects": [{"name": "A", "components": {"MeshRenderer": {"mesh": "Peice"}}}]})",
        "pieces.json"));
    const std::string line = w.log().since(0).back();
    EXPECT_NE(line.find("pieces.json"), std::string::npos) << line;
    EXPECT_NE(line.find("objects[0].components.MeshRenderer.mesh"), std::string::npos) << line;
    EXPECT_NE(
        line.find("Box, RoundedBox, Sphere, Cylinder, Cone, Torus, Plane, Piece, Tipped, Tips"),
        std::string::npos)
        << line;
    EXPECT_NE(line.find("\"Peice\""), std::string::npos) << line;
    // A refused file leaves no objects behind, not even the ones read before the fault.
    EXPECT_TRUE(w.scene().roots().empty());
}

TEST_F(SceneRendererTest, DebugLinesLastTheirDurationAndLeaveTheSink) {
    load(kCamera);
    w.debugLines().draw({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});        // one frame
    w.debugLines().draw({0, 0, 0}, {0, 1, 0}, {0, 1, 0, 1}, 0.1f);  // six frames at 60 per second
    EXPECT_EQ(build().debugLines.size(), 2u);
    // Building takes the lines out of the sink and into the list; from then on the renderer keeps
    // the longer one until its time is up.
    EXPECT_TRUE(w.debugLines().lines().empty());
    // Starts at 1 because the build above was already the first frame in which the green line was
    // seen.
    int frames = 1;
    // The limit keeps a line that never ends from hanging the test; 20 frames are a third of a
    // second, which the check after the loop rejects.
    for (; frames < 20; ++frames) {
        w.frame(kDt);
        if (build().debugLines.empty()) break;
        // Only the green line may remain, since the red one was good for a single frame.
        ASSERT_EQ(list.debugLines.size(), 1u);
        EXPECT_EQ(list.debugLines[0].color, Vec4(0, 1, 0, 1));
    }
    // The margin of one and a half frames accepts 5, 6 or 7 frames, so rounding in the summed time
    // steps does not matter.
    EXPECT_NEAR(frames * kDt, 0.1f, 1.5f * kDt);

    // Hidden, they are still taken out so that the sink does not fill up.
    renderer.showDebugLines = false;
    w.debugLines().draw({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});
    EXPECT_TRUE(build().debugLines.empty());
    EXPECT_TRUE(w.debugLines().lines().empty());
}

TEST_F(SceneRendererTest, EachPlayingEffectIsOneBatchOfItsLiveParticles) {
    load(std::string(kCamera) + R"(,
        {"name": "Sparks", "position": [1, 2, 3], "components": {"ParticleEffect": {
            "burstCount": 5, "speed": [2, 2], "angle": 0, "startSize": 0.4, "endSize": 0.2,
            "lifetime": [1, 1], "stretch": 0.1, "startColor": [1, 0.5, 0, 1]}}},
        {"name": "Smoke", "components": {"ParticleEffect": {"burstCount": 3, "blend": "Alpha"}}},
        {"name": "Idle", "components": {"ParticleEffect": {"playOnEnable": false}}},
        {"name": "Off", "active": false, "components": {"ParticleEffect": {"burstCount": 9}}})");
    const gfx::RenderList& l = build();
    // Idle does not start by itself and Off is inactive, so only Sparks and Smoke give a batch,
    // with 5 and 3 particles.
    ASSERT_EQ(l.particleBatches.size(), 2u);
    EXPECT_EQ(l.particles.size(), 8u);
    const gfx::ParticleBatch& sparks = l.particleBatches[0];
    EXPECT_EQ(sparks.blend, gfx::ParticleBlend::Additive);
    // A batch is a range in the one shared particle array: Sparks has 0 to 4 and Smoke starts at
    // 5.
    EXPECT_EQ(sparks.first, 0u);
    EXPECT_EQ(sparks.count, 5u);
    EXPECT_EQ(sparks.center, Vec3(1, 2, 3));
    const auto* effect = at("Sparks").get<ParticleEffect>();
    const gfx::ParticleQuad& q = l.particles[0];
    EXPECT_EQ(q.position, effect->particles()[0].position);
    // The load ran a frame, so the particle has already aged; the expected size comes from the
    // effect itself and not from a fixed number.
    EXPECT_FLOAT_EQ(q.size, effect->sizeOf(effect->particles()[0]));
    EXPECT_NEAR(q.axis.y, 0.2f, 1e-5f);  // 2 units per second up, 0.1 s of stretch
    EXPECT_EQ(l.particleBatches[1].blend, gfx::ParticleBlend::Alpha);
    EXPECT_EQ(l.particleBatches[1].first, 5u);

    // Deactivated, an effect is cleared and draws nothing, also once it is active again but
    // not playing.
    at("Sparks").setActive(false);
    // Turned off first, because activating the object again would otherwise start a new burst and
    // hide whether the old particles were cleared.
    at("Smoke").get<ParticleEffect>()->playOnEnable = false;
    at("Smoke").setActive(false);
    at("Smoke").setActive(true);
    // A frame runs before the build, so an effect that wrongly started again would have had the
    // chance to emit.
    w.frame(kDt);
    EXPECT_TRUE(build().particleBatches.empty());
}

}  // namespace
}  // namespace th

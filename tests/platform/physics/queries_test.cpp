// Ray queries, collider bounds, the camera's screen mapping and pointer presses on colliders.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

using namespace th;
using namespace th::test;

namespace {

// Asks the physics world, colliders and camera questions whose answers follow from simple
// geometry: boxes at known places, rays along z, points mapped to the screen and back. Most ray
// tests never step the world, so the raycast itself has to take account of the scene as it stands.
// Objects made by addStatic have a collider and no body, which is enough to be hit. The last test
// joins the parts: a world point is mapped to the screen, pushed as an input event, and must reach
// the component on the nearer object.
ObjectRef addStatic(World& w, const std::string& name, Vec3 position, Vec3 size = Vec3(1.0f)) {
    ObjectRef o = w.scene().create(name);
    o->setPosition(position);
    o->add<Collider>().size = size;
    return o;
}

// Boxes are placed on this line, so the expected distance is the box's z less half its depth.
const Ray kAlongZ{{0, 0, 0}, {0, 0, 1}};

}  // namespace

TEST(Raycast, ReportsTheNearestColliderThatPassesTheFilters) {
    struct Case {
        const char* name;
        int nearLayer;
        bool nearIsTrigger;
        bool hitTriggers;
        uint32_t mask;
        float maxDistance;
        const char* expected;  // "" for no hit
    };
    const float inf = INFINITY;
    // The near box starts at 4.5 and the far one at 9.5, so a limit of 4 reaches neither.
    const Case cases[] = {
        {"nearest wins", 0, false, true, kDefaultRaycastLayers, inf, "near"},
        {"ignore-raycast layer skipped", kIgnoreRaycastLayer, false, true, kDefaultRaycastLayers,
         inf, "far"},
        {"unless asked for", kIgnoreRaycastLayer, false, true, ~0u, inf, "near"},
        {"layer outside the mask", 7, false, true, ~(1u << 7), inf, "far"},
        {"trigger hit", 0, true, true, kDefaultRaycastLayers, inf, "near"},
        {"trigger passed through", 0, true, false, kDefaultRaycastLayers, inf, "far"},
        {"too short", 0, false, true, kDefaultRaycastLayers, 4.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        ObjectRef nearer = addStatic(w, "near", {0, 0, 5});
        nearer->setLayer(c.nearLayer);
        nearer->get<Collider>()->isTrigger = c.nearIsTrigger;
        // The far box sits on layer 7 unless the near one does, and then on 0. The two never share
        // a layer, so a mask that drops layer 7 in that case removes only the near box.
        addStatic(w, "far", {0, 0, 10})->setLayer(7 == c.nearLayer ? 0 : 7);
        w.physics().queriesHitTriggers = c.hitTriggers;
        const auto hit = w.physics().raycast(kAlongZ, c.maxDistance, c.mask);
        // Tests the first character of the expected name: an empty name means that no hit is
        // wanted.
        ASSERT_EQ(hit.has_value(), *c.expected != 0);
        if (!hit) continue;
        EXPECT_EQ(hit->object->name(), c.expected);
        EXPECT_EQ(hit->collider, hit->object->get<Collider>());
        const float face = std::string(c.expected) == "near" ? 4.5f : 9.5f;
        EXPECT_NEAR(hit->distance, face, 1e-3f);
        EXPECT_NEAR(glm::length(hit->point - Vec3(0, 0, face)), 0.0f, 1e-3f);
        // The normal points out of the face that was hit, back towards the ray's origin.
        EXPECT_NEAR(glm::length(hit->normal - Vec3(0, 0, -1)), 0.0f, 1e-3f);
    }
}

TEST(Raycast, FindsTheBoxOfACompoundAndTheColliderOfAChild) {
    World w;
    // A "U" of three boxes seen from the front: rays through the gap miss it.
    ObjectRef u = w.scene().create("u");
    u->setPosition({0, 0, 5});
    // Scales centres as well as sizes: the right upright goes from x = 0.4, width 0.2 to x = 0.8,
    // width 0.4, and its depth from 0.2 to 0.4.
    u->setLocalScale({2, 2, 2});
    auto& c = u->add<Collider>();
    c.shape = ColliderShape::Compound;
    c.boxes = {{{-0.4f, 0, 0}, {0.2f, 1, 0.2f}},
               {{0.4f, 0, 0}, {0.2f, 1, 0.2f}},
               {{0, -0.4f, 0}, {1, 0.2f, 0.2f}}};
    u->add<RigidBody>().isKinematic = true;
    ObjectRef arm = w.scene().create("arm", u);
    // The parent's scale also applies to this offset, so the arm is centred at y = 4, where the
    // last ray is aimed.
    arm->setLocalPosition({0, 2, 0});
    arm->add<Collider>();

    EXPECT_FALSE(w.physics().raycast({{0, 0.2f, 0}, {0, 0, 1}}));  // between the uprights
    auto leg = w.physics().raycast({{0.8f, 0, 0}, {0, 0, 1}});     // the right upright, scaled
    ASSERT_TRUE(leg);
    // Compares addresses, so the reference taken from add must still be valid after a body and a
    // child have been added.
    EXPECT_EQ(leg->collider, &c);
    EXPECT_NEAR(leg->distance, 5 - 0.2f, 1e-3f);
    auto child = w.physics().raycast({{0, 4, 0}, {0, 0, 1}});
    ASSERT_TRUE(child);
    // The arm has no body of its own and sits under one that has, yet the hit must name the arm,
    // not the parent.
    EXPECT_EQ(child->object, arm);
    EXPECT_NEAR(child->distance, 5 - 1.0f, 1e-3f);  // a unit box scaled by its parent's 2
}

// The seven segments of an "8" overlap at the corners; the simulation rebuilds them as fewer
// boxes that do not overlap. The shape must stay exactly the same: solid segments, open holes.
TEST(Raycast, CompoundKeepsItsExactShapeWhenItsBoxesAreRebuilt) {
    World w;
    ObjectRef eight = w.scene().create("eight");
    eight->setPosition({0, 0, 5});
    auto& c = eight->add<Collider>();
    c.shape = ColliderShape::Compound;
    c.boxes = {{{0, 0.6f, 0}, {1, 0.2f, 0.3f}},        {{0, 0, 0}, {1, 0.2f, 0.3f}},
               {{0, -0.6f, 0}, {1, 0.2f, 0.3f}},       {{0.4f, 0.3f, 0}, {0.2f, 0.6f, 0.3f}},
               {{0.4f, -0.3f, 0}, {0.2f, 0.6f, 0.3f}}, {{-0.4f, -0.3f, 0}, {0.2f, 0.6f, 0.3f}},
               {{-0.4f, 0.3f, 0}, {0.2f, 0.6f, 0.3f}}};
    eight->add<RigidBody>().isKinematic = true;
    struct Probe {
        Vec2 at;
        bool solid;
    };
    // Several probes lie just beside an edge. The upper hole spans x from -0.3 to 0.3 and y from
    // 0.1 to 0.5, so (0.25, 0.45) is 0.05 inside its corner, while (-0.33, 0.13) is 0.03 into the
    // left upright. A rebuilt box slightly too large or too small would flip one of them.
    const Probe probes[] = {
        {{0, 0.3f}, false},        {{0, -0.3f}, false},     {{0.25f, 0.45f}, false},
        {{-0.27f, -0.13f}, false}, {{0, 0.65f}, true},      {{0, 0}, true},
        {{0, -0.65f}, true},       {{0.45f, 0.3f}, true},   {{-0.45f, -0.3f}, true},
        {{0.45f, 0.65f}, true},    {{-0.33f, 0.13f}, true}, {{0.6f, 0}, false},
        {{0, 0.75f}, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.at.x) + ", " + std::to_string(p.at.y));
        const auto hit = w.physics().raycast({{p.at.x, p.at.y, 0}, {0, 0, 1}});
        ASSERT_EQ(hit.has_value(), p.solid);
        if (hit) {
            // The segments are 0.3 deep, so the front is at 5 - 0.15 = 4.85 for each solid probe,
            // including those where segments overlap.
            EXPECT_NEAR(hit->distance, 4.85f, 1e-3f);
        }
    }
}

TEST(Raycast, SeesObjectsWhereTheyAreNow) {
    World w;
    ObjectRef o = addStatic(w, "box", {0, 0, 5});
    EXPECT_TRUE(w.physics().raycast(kAlongZ));
    // No step runs between the move and the next ray.
    o->setPosition({3, 0, 5});
    EXPECT_FALSE(w.physics().raycast(kAlongZ));
    w.scene().destroy(o);
    // Called by hand because no frame runs in this test.
    w.scene().endOfFrame();
    // Aimed at x = 3, where the box last stood. A ray along the old line would miss whether or not
    // the box was gone.
    EXPECT_FALSE(w.physics().raycast({{3, 0, 0}, {0, 0, 1}}));
    EXPECT_FALSE(w.physics().raycast({{0, 0, 0}, {0, 0, 0}}));  // no direction
}

// Rays with nothing changed in between reuse the last update; each kind of change between two
// rays must still be seen by the second.
TEST(Raycast, SeesEveryKindOfChangeSinceTheLastRay) {
    struct Case {
        const char* what;
        // The first ray must give the opposite answer, so that each change is seen to flip the
        // result.
        bool hitAfter;
        void (*change)(World&, ObjectRef box, ObjectRef holder);
    };
    const Case cases[] = {
        {"holder moved", false,
         [](World&, ObjectRef, ObjectRef h) {
             h->setPosition({3, 0, 0});
         }},
        {"holder turned", false,
         [](World&, ObjectRef, ObjectRef h) {
             // The box is 5 in front of the holder, so a quarter turn swings it out onto the x
             // axis, away from the ray.
             h->setEulerAngles({0, 90, 0});
         }},
        {"holder deactivated", false, [](World&, ObjectRef, ObjectRef h) { h->setActive(false); }},
        {"collider disabled", false,
         [](World&, ObjectRef b, ObjectRef) { b->get<Collider>()->setEnabled(false); }},
        {"collider destroyed", false,
         [](World& w, ObjectRef b, ObjectRef) { w.scene().destroy(*b->get<Collider>()); }},
        {"new collider on the ray", true,
         [](World& w, ObjectRef, ObjectRef) {
             // Here the ray starts out missing, and the wall added at z = 8 is the only thing on
             // its path.
             addStatic(w, "wall", {0, 0, 8}, {4, 4, 0.2f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        ObjectRef holder = w.scene().create("holder");
        ObjectRef box = w.scene().create("box", holder);
        box->setPosition({0, 0, 5});
        box->add<Collider>().size = {0.4f, 0.4f, 3};
        const bool startsHit = !c.hitAfter;
        // Moving the holder takes the box 3 to the side, leaving the line empty for the case that
        // adds a collider.
        if (c.hitAfter) holder->setPosition({3, 0, 0});
        steps(w, 1);
        // This ray is part of the setup as well as a check: it brings the query state up to date,
        // so the second ray would repeat its answer if the change went unnoticed.
        EXPECT_EQ(w.physics().raycast(kAlongZ).has_value(), startsHit);
        c.change(w, box, holder);
        EXPECT_EQ(w.physics().raycast(kAlongZ).has_value(), c.hitAfter);
    }
}

TEST(Collider, BoundsFollowShapeAndTransform) {
    World w;
    ObjectRef o = w.scene().create("o");
    o->setPosition({1, 2, 3});
    o->setEulerAngles({0, 90, 0});
    o->setLocalScale({2, 1, 1});
    auto& c = o->add<Collider>();
    c.size = {1, 2, 4};
    Bounds b = c.bounds();
    // Turned a quarter about y: local x (2 wide after scale) lies along z, local z (4) along x.
    EXPECT_NEAR(glm::length(b.size() - Vec3(4, 2, 2)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(b.center() - Vec3(1, 2, 3)), 0.0f, 1e-4f);
    // Only shape and center change. The size of {1, 2, 4} stays set and must not affect the
    // sphere, whose radius is 0.5 * 2 = 1, giving bounds 2 wide on each axis.
    c.shape = ColliderShape::Sphere;
    c.center = {0, 1, 0};
    b = c.bounds();
    EXPECT_NEAR(glm::length(b.size() - Vec3(2)), 0.0f,
                1e-4f);  // radius 0.5 times the largest scale
    // The centre offset of 1 in y is unaffected by the turn about y and the scale of 1 on that
    // axis, so it moves the bounds from y = 2 to y = 3.
    EXPECT_NEAR(glm::length(b.center() - Vec3(1, 3, 3)), 0.0f, 1e-4f);
}

TEST(Camera, WorldToScreenAndBackRoundTrips) {
    World w;
    ObjectRef cam = w.scene().create("camera");
    cam->setPosition({0, 6, -8});
    cam->lookAt({0, 0, 0});
    Camera& camera = cam->add<Camera>();
    const Vec2 screen = w.screenSize();
    const Vec3 points[] = {{0, 0, 0}, {2, 1, -1}, {-3, 0.5f, 4}, {0.5f, -2, 1}};
    for (const Vec3& p : points) {
        SCOPED_TRACE(p.x);
        // The result has a third component beside the screen position. Passing all three back is
        // what lets screenToWorld recover one point instead of a whole line.
        const Vec3 s = camera.worldToScreen(p, screen);
        EXPECT_NEAR(glm::length(camera.screenToWorld(s, screen) - p), 0.0f, 1e-3f);
        // The ray through that screen point passes through p.
        const Ray r = camera.screenPointToRay(Vec2(s), screen);
        // The point on the ray closest to p. The formula needs a direction of unit length, so a
        // direction that was not normalised would fail here too.
        const Vec3 along = r.origin + r.direction * glm::dot(p - r.origin, r.direction);
        EXPECT_NEAR(glm::length(along - p), 0.0f, 1e-3f);
    }
    // The look-at point is the centre of the screen, up is up.
    const Vec3 centre = camera.worldToScreen({0, 0, 0}, screen);
    EXPECT_NEAR(centre.x, screen.x / 2, 0.01f);
    EXPECT_NEAR(centre.y, screen.y / 2, 0.01f);
    // Screen y grows upwards: a point above the look-at point has the larger y.
    EXPECT_GT(camera.worldToScreen({0, 1, 0}, screen).y, centre.y);
    EXPECT_LT(camera.worldToScreen({1, 0, 0}, screen).x,
              centre.x);  // facing +z, world +x is on the left
}

namespace {

// Counts the presses delivered to its object, so the test can tell which of two overlapping boxes
// received one.
class PressCounter : public ComponentOf<PressCounter> {
  public:
    int presses = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<PressCounter>("PressCounter");
        return t;
    }
    static void describe(TypeBuilder<PressCounter>&) {}
    void onPointerDown() override { ++presses; }
};

}  // namespace

TEST(Pointer, PressGoesToTheNearerOfTwoOverlappingObjects) {
    World w;
    ObjectRef cam = w.scene().create("camera");
    cam->setTag("MainCamera");
    cam->setPosition({0, 10, 0});
    // The camera looks straight down, so the up direction is given as +z; an up vector along y
    // would be parallel to the view and leave the roll undefined.
    cam->lookAt({0, 0, 0}, {0, 0, 1});
    Camera& camera = cam->add<Camera>();
    // Two pieces on top of each other as the heap has them; the upper one is nearer the camera.
    ObjectRef lower = addBox(w, "lower", {0.2f, 0.5f, 0});
    ObjectRef upper = addBox(w, "upper", {0, 1.6f, 0.1f});
    for (ObjectRef o : {lower, upper}) {
        // There is no floor here. Kinematic bodies do not fall, so the boxes are still in place
        // when the press is handled.
        body(o).isKinematic = true;
        o->add<PressCounter>();
    }
    steps(w, 1);
    // The point lies between the two centres and within both footprints, so the ray through it
    // meets both boxes and only distance can decide.
    const Vec3 s = camera.worldToScreen({0.1f, 1.0f, 0.05f}, w.screenSize());
    InputEvent press;
    press.kind = InputEvent::Kind::PointerDown;
    press.position = Vec2(s);
    // The event is queued first and delivered during the frame that follows.
    w.input().push(press);
    steps(w, 1);
    EXPECT_EQ(upper->get<PressCounter>()->presses, 1);
    EXPECT_EQ(lower->get<PressCounter>()->presses, 0);
    EXPECT_EQ(w.pointerTarget(), upper);
}

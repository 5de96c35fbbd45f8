/*
 * Exercises scene objects and their components: delayed destruction, copying of templates,
 * reparenting and Euler angle conversion. Holder carries plain and reference fields, so a copy can
 * be checked for where its references point, while Moments writes its lifecycle calls to a vector
 * owned by the test. Destruction is requested first and takes effect in endOfFrame, so the tests
 * look at the scene on both sides of that call.
 */
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace th;

namespace {

class Holder : public ComponentOf<Holder> {
  public:
    int value = 0;
    ObjectRef other;
    Ref<Holder> peer;
    std::vector<ObjectRef> list;
    static const TypeInfo& Type() {
        // The function-local static is built on first use and keeps one address, so every call
        // hands out the same TypeInfo.
        static const TypeInfo t = makeTypeInfo<Holder>("Holder");
        return t;
    }
    static void describe(TypeBuilder<Holder>& t) {
        // The copy test relies on all four fields being listed here, as it expects each of them in
        // the copy.
        t.field("value", &Holder::value)
            .field("other", &Holder::other)
            .field("peer", &Holder::peer)
            .field("list", &Holder::list);
    }
};

// Records its enable / disable / destroy moments into a shared trace.
class Moments : public ComponentOf<Moments> {
  public:
    // Not owned: the vector must outlive every lifecycle call that may still write to it. While it
    // is null, nothing is recorded.
    std::vector<std::string>* trace = nullptr;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Moments>("Moments");
        return t;
    }
    static void describe(TypeBuilder<Moments>&) {}
    void onEnable() override { say("enable"); }
    void onDisable() override { say("disable"); }
    void onDestroy() override { say("destroy"); }

  private:
    void say(const char* what) {
        // Reads the owner's name at the moment of the call, so the object must still be reachable
        // during onDestroy.
        if (trace) trace->push_back(object().name() + " " + what);
    }
};

}  // namespace

// A requested destruction hides nothing before the end of the frame: components are still found
// (directly, by type and in children), keep their fields and have heard no onDisable yet.
TEST(Scene, DestroyRequestHidesNothingUntilEndOfFrame) {
    Scene scene;
    std::vector<std::string> trace;
    ObjectRef piece = scene.create("piece");
    ObjectRef part = scene.create("part", piece);
    piece->add<Holder>().value = 4;
    part->add<Moments>().trace = &trace;
    ObjectRef keeper = scene.create("keeper");
    Holder& kept = keeper->add<Holder>();
    kept.other = piece;
    Moments& lone = keeper->add<Moments>();
    lone.trace = &trace;
    scene.startPending();
    // Drops what startup recorded, so that the trace holds only the effects of destruction.
    trace.clear();

    scene.destroy(piece);
    scene.destroy(lone);
    ASSERT_NE(piece->get<Holder>(), nullptr);
    EXPECT_EQ(piece->get<Holder>()->value, 4);
    EXPECT_EQ(piece->get(Holder::Type()), piece->get<Holder>());
    EXPECT_NE(piece->getInChildren<Moments>(), nullptr);
    EXPECT_EQ(keeper->get<Moments>(), &lone);
    EXPECT_EQ(scene.componentsOfType(Moments::Type()).size(), 2u);
    ASSERT_TRUE(kept.other);
    EXPECT_EQ(kept.other->get<Holder>()->value, 4);
    EXPECT_TRUE(piece->activeInHierarchy());
    // inPlay turns false on the request itself, while activeInHierarchy stays true until the frame
    // ends.
    EXPECT_FALSE(piece->get<Holder>()->inPlay());
    EXPECT_TRUE(trace.empty());

    scene.endOfFrame();
    // The single component goes first although its request came second, then the objects. Piece
    // leaves no entry because it has only a Holder; part goes along as its child.
    EXPECT_EQ(trace, (std::vector<std::string>{"keeper disable", "keeper destroy", "part disable",
                                               "part destroy"}));
    EXPECT_FALSE(kept.other);
    EXPECT_EQ(keeper->get<Moments>(), nullptr);
}

TEST(Scene, DestroyedObjectIsPresentUntilEndOfFrame) {
    Scene scene;
    ObjectRef a = scene.create("a");
    a->setTag("Number");
    ObjectRef child = scene.create("child", a);
    scene.destroy(a);
    EXPECT_TRUE(a);
    EXPECT_EQ(scene.findWithTag("Number"), a);
    scene.endOfFrame();
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == nullptr);
    EXPECT_TRUE(child == nullptr);
    EXPECT_EQ(scene.findWithTag("Number"), nullptr);
    // A new object in the reused slot is not the old one.
    ObjectRef b = scene.create("b");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == nullptr);
}

TEST(Scene, CopyKeepsHierarchyFieldsAndRedirectsInnerReferences) {
    Scene scene;
    ObjectRef outside = scene.create("outside");
    ObjectRef tmpl = scene.createTemplate("piece");
    ObjectRef part = scene.create("part", tmpl);
    part->setLocalPosition({1, 2, 3});
    auto& h = tmpl->add<Holder>();
    auto& hp = part->add<Holder>();
    h.value = 7;
    h.other = part;
    h.peer = Ref<Holder>(&hp);
    h.list = {part, outside};
    EXPECT_FALSE(tmpl->activeInHierarchy());

    ObjectRef copy = scene.instantiate(tmpl, {10, 0, 0}, Quat(1, 0, 0, 0));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->activeInHierarchy());
    ASSERT_EQ(copy->childCount(), 1u);
    ObjectRef copyPart = copy->child(0);
    EXPECT_EQ(copyPart->localPosition(), Vec3(1, 2, 3));
    // The copy sits at (10, 0, 0) without rotation, so the part's local (1, 2, 3) lands at (11, 2,
    // 3).
    EXPECT_EQ(copyPart->position(), Vec3(11, 2, 3));
    auto* ch = copy->get<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->value, 7);
    // References to objects inside the template now lead to their counterparts in the copy; the
    // one to outside stays as it was.
    EXPECT_EQ(ch->other, copyPart);
    EXPECT_EQ(ch->peer.get(), copyPart->get<Holder>());
    EXPECT_EQ(ch->list[0], copyPart);
    EXPECT_EQ(ch->list[1], outside);
}

TEST(Scene, SetParentKeepsWorldPlacement) {
    Scene scene;
    ObjectRef p = scene.create("p");
    p->setPosition({5, 0, 0});
    p->setEulerAngles({0, 90, 0});
    p->setLocalScale({2, 2, 2});
    ObjectRef c = scene.create("c");
    c->setPosition({1, 2, 3});
    c->setEulerAngles({0, 45, 0});
    // Keeping the world placement means new local values: under a parent at x 5, turned 90 degrees
    // and scaled by 2, c gets local position (-1.5, 1, -2) and local scale 0.5.
    c->setParent(p, true);
    EXPECT_NEAR(glm::distance(c->position(), Vec3(1, 2, 3)), 0.0f, 1e-5f);
    // A quaternion and its negation are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(c->rotation(), eulerToQuat({0, 45, 0}))), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(c->lossyScale(), Vec3(1)), 0.0f, 1e-5f);
    c->setParent(nullptr, false);
    EXPECT_NEAR(glm::distance(c->position(), c->localPosition()), 0.0f, 1e-6f);
    // A cycle is refused.
    c->setParent(p);
    p->setParent(c);
    EXPECT_EQ(p->parent(), nullptr);
}

TEST(Math, EulerRoundTripAndOrder) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 90, 0}, {45, 0, 0}, {0, 0, 270}, {80, 200, 10}};
    for (Vec3 e : cases) {
        const Quat q = eulerToQuat(e);
        // Compares rotations instead of angles, because several triples describe one rotation: z
        // 270 may come back as z -90.
        EXPECT_NEAR(std::abs(glm::dot(q, eulerToQuat(quatToEuler(q)))), 1.0f, 1e-5f)
            << e.x << " " << e.y << " " << e.z;
    }
    // z first, then x, then y: rotate +z by (x=90) gives -y... then y=90 leaves it.
    const Vec3 v = eulerToQuat({90, 90, 0}) * Vec3(0, 0, 1);
    EXPECT_NEAR(glm::distance(v, Vec3(0, -1, 0)), 0.0f, 1e-5f);
}

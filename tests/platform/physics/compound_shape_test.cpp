// The compound shape of bodies: its bounding box, which it keeps between Bullet's questions.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>

#include "platform/physics/compound_pairs.h"

using namespace th;

namespace {

void expectBox(const btCompoundShape& c, const btTransform& t, btVector3 lo, btVector3 hi) {
    btVector3 gotLo, gotHi;
    c.getAabb(t, gotLo, gotHi);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(gotLo[i], lo[i], 1e-5f) << "lo " << i;
        EXPECT_NEAR(gotHi[i], hi[i], 1e-5f) << "hi " << i;
    }
}

}  // namespace

TEST(CompoundShape, BoxAtTheIdentityFollowsItsChildren) {
    std::unique_ptr<btCompoundShape> c = makeCompound();
    btBoxShape a(btVector3(1, 1, 1)), b(btVector3(0.5f, 0.5f, 0.5f));
    a.setMargin(0);
    b.setMargin(0);
    const btTransform identity = btTransform::getIdentity();
    c->addChildShape(identity, &a);
    expectBox(*c, identity, btVector3(-1, -1, -1), btVector3(1, 1, 1));
    expectBox(*c, identity, btVector3(-1, -1, -1), btVector3(1, 1, 1));  // asked again

    // Each change of the children changes the answer, however often it was asked before.
    c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(3, 0, 0)), &b);
    expectBox(*c, identity, btVector3(-1, -1, -1), btVector3(3.5f, 1, 1));
    c->updateChildTransform(1, btTransform(btQuaternion::getIdentity(), btVector3(0, -4, 0)));
    expectBox(*c, identity, btVector3(-1, -4.5f, -1), btVector3(1, 1, 1));
    c->removeChildShape(&a);
    expectBox(*c, identity, btVector3(-0.5f, -4.5f, -0.5f), btVector3(0.5f, -3.5f, 0.5f));

    // Elsewhere the box is worked out where the shape is, between questions at the identity.
    const btTransform moved(btQuaternion::getIdentity(), btVector3(10, 0, 0));
    expectBox(*c, moved, btVector3(9.5f, -4.5f, -0.5f), btVector3(10.5f, -3.5f, 0.5f));
    expectBox(*c, identity, btVector3(-0.5f, -4.5f, -0.5f), btVector3(0.5f, -3.5f, 0.5f));
}

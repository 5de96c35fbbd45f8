#include "platform/pool/object_pool.h"

#include <gtest/gtest.h>

using namespace th;

TEST(ObjectPool, SpawnReusesDespawnedInstances) {
    Scene scene;
    ObjectPool pool(scene);
    ObjectRef particles = scene.createTemplate("Sparks");
    scene.create("child", particles);
    pool.define("Particles", particles);

    ObjectRef a = pool.spawn("Particles", {1, 2, 3}, Quat(1, 0, 0, 0));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    EXPECT_EQ(a->childCount(), 1u);
    pool.despawn(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.freeCount("Particles"), 1u);

    ObjectRef b = pool.spawn("Particles", {4, 5, 6}, Quat(1, 0, 0, 0));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(b->position(), Vec3(4, 5, 6));
    EXPECT_EQ(pool.spawn("Nope", {}, Quat(1, 0, 0, 0)), nullptr);

    // An instance destroyed behind the pool's back is not handed out again.
    pool.despawn(b);
    scene.destroy(b);
    scene.endOfFrame();
    ObjectRef c = pool.spawn("Particles", {}, Quat(1, 0, 0, 0));
    EXPECT_TRUE(c);
    EXPECT_EQ(scene.objectCount(), 4u);  // template, its child, the new copy and its child
}

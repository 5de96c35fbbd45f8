#include "platform/pool/object_pool.h"

#include <gtest/gtest.h>

#include "platform/world/world.h"

using namespace th;

namespace {
const Quat kIdentity(1, 0, 0, 0);
}

TEST(ObjectPool, SpawnReusesDespawnedInstances) {
    Scene scene;
    Log log;
    ObjectPool pool(scene, log);
    ObjectRef particles = scene.createTemplate("Sparks");
    scene.create("child", particles);
    pool.define("Particles", particles);

    ObjectRef a = pool.spawn("Particles", {1, 2, 3}, kIdentity);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    EXPECT_EQ(a->childCount(), 1u);
    pool.despawn(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.freeCount("Particles"), 1u);

    ObjectRef b = pool.spawn("Particles", {4, 5, 6}, kIdentity);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(b->position(), Vec3(4, 5, 6));

    // An instance destroyed behind the pool's back is not handed out again.
    pool.despawn(b);
    scene.destroy(b);
    scene.endOfFrame();
    ObjectRef c = pool.spawn("Particles", {}, kIdentity);
    EXPECT_TRUE(c);
    EXPECT_EQ(scene.objectCount(), 4u);  // template, its child, the new copy and its child
}

// One pool, two templates: an instance only ever comes back as a copy of its own template.
TEST(ObjectPool, PoolServingSeveralTemplatesKeepsThemApart) {
    World world;
    Scene& scene = world.scene();
    ObjectPool& pool = world.pools();
    ObjectRef sparks = scene.createTemplate("Sparks");
    ObjectRef glow = scene.createTemplate("Glow");
    pool.define("Particles", sparks);
    pool.define("Particles", glow);
    pool.define("Particles", glow);  // defining twice serves it once
    ObjectRef parent = scene.create("Parent");
    parent->setPosition({10, 0, 0});

    ObjectRef s1 = pool.spawn("Particles", sparks, {0, 2, 0}, kIdentity);
    ObjectRef g1 = pool.spawn("Particles", glow, {0, 1, 0}, kIdentity, parent);
    ASSERT_TRUE(s1 && g1);
    EXPECT_EQ(s1->name(), "Sparks");
    EXPECT_EQ(g1->name(), "Glow");
    EXPECT_EQ(g1->parent(), parent);
    EXPECT_EQ(g1->position(), Vec3(0, 1, 0));  // world position, whatever the parent
    EXPECT_EQ(pool.liveCount("Particles"), 2u);

    pool.despawn(s1);
    pool.despawn(s1);  // a second despawn neither destroys nor doubles it
    scene.endOfFrame();
    EXPECT_TRUE(s1);
    EXPECT_EQ(pool.freeCount("Particles"), 1u);

    // The free sparks instance is not handed out for the glow template.
    ObjectRef g2 = pool.spawn("Particles", glow, {}, kIdentity);
    EXPECT_NE(g2, s1);
    EXPECT_EQ(g2->name(), "Glow");
    EXPECT_EQ(pool.spawn("Particles", sparks, {}, kIdentity), s1);
    EXPECT_EQ(s1->parent(), ObjectRef());

    // With two templates the pool needs to be told which one.
    const size_t before = world.log().cursor();
    EXPECT_EQ(pool.spawn("Particles", {}, kIdentity), nullptr);
    EXPECT_EQ(world.log().since(before).size(), 1u);
}

TEST(ObjectPool, CallerFaultsGiveNoneAndOneLogLine) {
    World world;
    Scene& scene = world.scene();
    ObjectPool& pool = world.pools();
    ObjectRef sparks = scene.createTemplate("Sparks");
    ObjectRef other = scene.createTemplate("Other");
    pool.define("Particles", sparks);
    const size_t objects = scene.objectCount();

    struct Case {
        const char* pool;
        ObjectRef original;
        const char* logged;
    };
    const Case cases[] = {
        {"Nope", sparks, "ObjectPool: no pool named \"Nope\"; nothing spawned"},
        {"Particles", other,
         "ObjectPool: pool \"Particles\" does not serve template:Other (it serves "
         "template:Sparks); nothing spawned"},
        {"Particles", nullptr,
         "ObjectPool: pool \"Particles\" does not serve none (it serves template:Sparks); "
         "nothing spawned"},
    };
    for (const Case& c : cases) {
        const size_t before = world.log().cursor();
        EXPECT_EQ(pool.spawn(c.pool, c.original, {}, kIdentity), nullptr) << c.logged;
        EXPECT_EQ(world.log().since(before), std::vector<std::string>{c.logged});
    }
    EXPECT_EQ(scene.objectCount(), objects);

    // Despawning an object that no pool handed out destroys it.
    ObjectRef stray = scene.create("Stray");
    pool.despawn(stray);
    scene.endOfFrame();
    EXPECT_FALSE(stray);
}

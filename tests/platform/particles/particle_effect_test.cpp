/*
 * Steps worlds holding ParticleEffect components at a fixed frame time and compares live counts,
 * motion, directions and log lines with values worked out by hand. Most tests go through Fixture:
 * its callback authors the effect, then frames() advances the world, which starts and moves the
 * particles. The pooling tests instead spawn instances from templates, where the spawn itself
 * starts the effect. The last test loads a scene file and runs its effects through the same pool
 * calls.
 */
#include "platform/particles/particle_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"
#include "tests/support/allocation_counter.h"

namespace th {
namespace {

// Sixty frames make one second, so a frame count divided by 60 gives the time: 30 frames is half a
// second.
constexpr float kDt = 1.0f / 60.0f;
const Quat kIdentity(1, 0, 0, 0);

// An effect on an object of its own; `setup` authors it before the first frame starts it.
struct Fixture {
    // The name "Effect" is quoted in the expected log messages, and the height of 1 is the origin
    // used by the motion and shape checks, so changing either breaks those tests. The callback
    // runs once, inside the constructor, so it may capture locals by reference.
    explicit Fixture(const std::function<void(ParticleEffect&)>& setup, uint64_t seed = 1)
        : world(WorldOptions{.seed = seed}) {
        object = world.scene().create("Effect");
        object->setPosition({0, 1, 0});
        effect = &object->add<ParticleEffect>();
        setup(*effect);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }
    // Declared before object, so the world is built first and is destroyed after the reference to
    // the object.
    World world;
    ObjectRef object;
    ParticleEffect* effect;
};

TEST(ParticleEffect, BurstLivesItsLifetimeThenTheEffectIsDone) {
    Fixture f([](ParticleEffect& e) {
        e.burstCount = 20;
        // Without looping, a zero duration means the burst is the whole emission, which is why
        // emitting() is already false after one frame.
        e.duration = 0.0f;
        e.lifetime = {0.5f, 0.5f};
    });
    f.frames(1);
    EXPECT_EQ(f.effect->liveCount(), 20u);
    EXPECT_FALSE(f.effect->emitting());
    f.frames(28);  // 29 frames: just short of half a second
    EXPECT_EQ(f.effect->liveCount(), 20u);
    // Goes from 29 frames (0.483 s) to 31 (0.517 s), stepping over frame 30, where rounding could
    // put the age on either side of 0.5.
    f.frames(2);
    EXPECT_EQ(f.effect->liveCount(), 0u);
    EXPECT_FALSE(f.effect->alive());
}

TEST(ParticleEffect, RateEmitsOverTheCycleUpToCapacity) {
    struct Case {
        const char* what;
        bool looping;
        int capacity;
        int frames;
        size_t live;
        bool emitting;
    };
    // 60 per second for 1 s cycles, each particle living 10 s.
    const Case cases[] = {
        {"half a cycle", false, 100, 30, 30, true},
        {"one-shot ends after its cycle", false, 100, 90, 60, false},
        {"looping goes on", true, 200, 90, 90, true},
        {"capacity caps it", true, 40, 90, 40, true},
    };
    for (const Case& c : cases) {
        Fixture f([&](ParticleEffect& e) {
            e.burstCount = 0;
            e.rate = 60.0f;
            e.duration = 1.0f;
            e.looping = c.looping;
            e.capacity = c.capacity;
            e.lifetime = {10.0f, 10.0f};
        });
        f.frames(c.frames);
        // Nothing dies within 1.5 s, so the live count equals the number emitted: 30 frames give
        // 30, and 90 frames give 60 when a one-shot stops at 1 s or 90 when looping. A full effect
        // still counts as emitting, as the capacity case shows.
        EXPECT_EQ(f.effect->liveCount(), c.live) << c.what;
        EXPECT_EQ(f.effect->emitting(), c.emitting) << c.what;
    }
}

TEST(ParticleEffect, LoopingBurstRepeatsEachCycle) {
    Fixture f([](ParticleEffect& e) {
        e.burstCount = 5;
        e.looping = true;
        e.duration = 0.25f;
        e.lifetime = {0.1f, 0.1f};
    });
    std::vector<size_t> counts;
    for (int i = 0; i < 60; ++i) {
        f.frames(1);
        counts.push_back(f.effect->liveCount());
    }
    // Each quarter second opens with five particles that are gone a tenth of a second later.
    int bursts = 0;
    // Counts the frames where the live count rises. This finds every burst only because the
    // particles last 0.1 s, about 6 frames, and are gone before the next burst 15 frames after the
    // last.
    for (size_t i = 1; i < counts.size(); ++i) bursts += counts[i] > counts[i - 1] ? 1 : 0;
    EXPECT_EQ(bursts, 4);  // at 0.25, 0.5, 0.75 and 1 s; the one at play has no frame before it
    EXPECT_EQ(counts[0], 5u);
    // Index 10 is the state after 11 frames, about 0.18 s: past the 0.1 s lifetime but before the
    // next burst at 0.25 s.
    EXPECT_EQ(counts[10], 0u);
}

TEST(ParticleEffect, MotionSizeAndColourOverLife) {
    Fixture f([](ParticleEffect& e) {
        e.burstCount = 1;
        e.duration = 0.0f;
        e.angle = 0.0f;  // straight up
        e.speed = {6.0f, 6.0f};
        e.gravity = {0.0f, -10.0f, 0.0f};
        e.lifetime = {2.0f, 2.0f};
        e.startSize = 0.4f;
        e.endSize = 0.0f;
        e.startColor = {1.0f, 0.8f, 0.2f, 1.0f};
        e.endColor = {1.0f, 0.0f, 0.0f, 0.0f};
    });
    // One second is halfway through the 2 s life, so size goes from 0.4 to 0.2, green from 0.8 to
    // 0.4 and alpha from 1 to 0.5, while vertical speed is 6 - 10 = -4. Stepping at 1/60 s can
    // shift the height by about 5/60 = 0.083, hence the wider tolerance on y.
    f.frames(60);
    const Particle& p = f.effect->particles()[0];
    // y = 1 + 6 t - 5 t^2 at t = 1 s, within the error of 60 explicit steps.
    EXPECT_NEAR(p.position.y, 2.0f, 0.1f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.velocity.y, -4.0f, 1e-3f);
    EXPECT_NEAR(f.effect->sizeOf(p), 0.2f, 1e-3f);
    const Vec4 c = f.effect->colorOf(p);
    EXPECT_NEAR(c.y, 0.4f, 1e-3f);
    EXPECT_NEAR(c.w, 0.5f, 1e-3f);

    // Drag: speed falls by e^-drag per second.
    Fixture d([](ParticleEffect& e) {
        e.burstCount = 1;
        e.angle = 0.0f;
        e.speed = {4.0f, 4.0f};
        e.drag = 2.0f;
        e.lifetime = {5.0f, 5.0f};
    });
    d.frames(60);
    // The expected speed is about 0.541. The tolerance is tight enough to demand exponential decay
    // in each step: scaling by (1 - 2/60) sixty times would give about 0.523 and fail.
    EXPECT_NEAR(d.effect->particles()[0].velocity.y, 4.0f * std::exp(-2.0f), 1e-3f);
}

TEST(ParticleEffect, ShapesSendParticlesWhereAuthored) {
    struct Case {
        const char* what;
        EmitShape shape;
        float angle;
        std::function<bool(Vec3 direction)> holds;
    };
    // For a cone the angle is measured from straight up, so 30 degrees bounds the upward part of
    // the direction below by cos 30, about 0.866. For a ring it is measured from level, so the
    // bound is sin 30 = 0.5 from above.
    const float cos30 = std::cos(30.0f * kDegToRad);
    const Case cases[] = {
        {"cone stays within its angle", EmitShape::Cone, 30.0f,
         [&](Vec3 d) { return d.y >= cos30 - 1e-4f; }},
        {"flat ring stays level", EmitShape::Ring, 0.0f,
         [](Vec3 d) { return std::abs(d.y) < 1e-4f; }},
        {"tilted ring rises at most its angle", EmitShape::Ring, 30.0f,
         [](Vec3 d) { return d.y >= -1e-4f && d.y <= 0.5f + 1e-4f; }},
    };
    for (const Case& c : cases) {
        Fixture f([&](ParticleEffect& e) {
            e.burstCount = 200;
            e.capacity = 200;
            e.shape = c.shape;
            e.angle = c.angle;
            e.radius = 0.5f;
            // The speed must not be zero, since the check below normalizes the velocity to get a
            // direction.
            e.speed = {1.0f, 1.0f};
            e.lifetime = {5.0f, 5.0f};
        });
        f.frames(1);
        ASSERT_EQ(f.effect->liveCount(), 200u) << c.what;
        for (const Particle& p : f.effect->particles()) {
            ASSERT_TRUE(c.holds(glm::normalize(p.velocity))) << c.what;
            // Started `radius` out along its direction, then moved one frame.
            EXPECT_NEAR(glm::length(p.position - Vec3(0, 1, 0)), 0.5f + kDt, 1e-3f) << c.what;
        }
    }
    // A sphere reaches below the object as well as above.
    Fixture s([](ParticleEffect& e) {
        e.burstCount = 64;
        e.shape = EmitShape::Sphere;
    });
    s.frames(1);
    int below = 0;
    for (const Particle& p : s.effect->particles()) below += p.velocity.y < 0.0f ? 1 : 0;
    // An even spread would put about 32 of the 64 below; the limits are loose, and the fixed seed
    // makes the outcome repeat.
    EXPECT_GT(below, 16);
    EXPECT_LT(below, 48);

    // The object's rotation turns the cone: pointing down, the particles go down.
    Fixture turned([](ParticleEffect& e) { e.angle = 10.0f; });
    // Must come before the first frame, because that is when the burst is emitted. Half a turn
    // about x maps up to down, and a 10 degree cone then lies wholly below level.
    turned.object->setEulerAngles({180.0f, 0.0f, 0.0f});
    turned.frames(1);
    for (const Particle& p : turned.effect->particles()) EXPECT_LT(p.velocity.y, 0.0f);
}

TEST(ParticleEffect, RunsRepeatWithTheWorldsSeed) {
    auto positions = [](uint64_t seed) {
        Fixture f([](ParticleEffect& e) { e.shape = EmitShape::Sphere; }, seed);
        f.frames(10);
        std::vector<Vec3> out;
        for (const Particle& p : f.effect->particles()) out.push_back(p.position);
        // One draw of the world's random per play, however many particles.
        EXPECT_EQ(f.world.random().draws(), 1u);
        return out;
    };
    // Compared exactly, with no tolerance: any randomness not derived from the seed would break
    // the match. The unequal pair after it also rules out that two empty lists were compared.
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));
}

// A pooled instance is deactivated on despawn and activated on spawn: it must start afresh.
TEST(ParticleEffect, PooledInstanceRestartsOnSpawnAndClearsOnDespawn) {
    World world;
    ObjectRef sparks = world.scene().createTemplate("Sparks");
    ParticleEffect& authored = sparks->add<ParticleEffect>();
    authored.burstCount = 12;
    authored.rate = 30.0f;
    authored.duration = 1.0f;
    authored.lifetime = {3.0f, 3.0f};
    world.pools().define("Particles", sparks);

    ObjectRef a = world.pools().spawn("Particles", sparks, {0, 2, 0}, kIdentity);
    ASSERT_TRUE(a);
    // Half a second at 30 per second adds 15 to the burst of 12, and the 3 s lifetime means none
    // has died yet.
    world.run(0.5f, kDt);
    ParticleEffect* e = a->get<ParticleEffect>();
    EXPECT_EQ(e->liveCount(), 12u + 15u);
    EXPECT_EQ(authored.liveCount(), 0u);  // the template itself never plays

    world.pools().despawn(a);
    EXPECT_EQ(e->liveCount(), 0u);
    EXPECT_FALSE(e->alive());
    // Running on after the despawn shows that the inactive instance doesn't resume emitting,
    // although only half of its 1 s duration had been used.
    world.run(0.5f, kDt);
    EXPECT_EQ(e->liveCount(), 0u);

    ObjectRef b = world.pools().spawn("Particles", sparks, {3, 2, 0}, kIdentity);
    // The pool hands back the one free instance, so e still points to the component being tested.
    ASSERT_EQ(b, a);
    // The burst is there as soon as spawn returns, before any frame runs, and at the new position
    // rather than the old one.
    EXPECT_EQ(e->liveCount(), 12u);
    EXPECT_TRUE(e->emitting());
    for (const Particle& p : e->particles()) EXPECT_NEAR(p.position.x, 3.0f, 1e-4f);
    world.run(0.5f, kDt);
    // The same 27 as in the first life, so neither leftover particles nor elapsed cycle time
    // carried over.
    EXPECT_EQ(e->liveCount(), 12u + 15u);
}

TEST(ParticleEffect, FramesAllocateNothingAfterWarmUp) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
    Fixture f([](ParticleEffect& e) {
        e.looping = true;
        e.duration = 0.5f;
        e.burstCount = 40;
        e.rate = 200.0f;
        e.capacity = 256;
        e.lifetime = {0.2f, 0.9f};
    });
    // Two seconds cover four cycles and more than twice the longest lifetime, so storage has
    // reached its working size before the count is taken.
    f.frames(120);
    const size_t before = alloc::count;
    f.frames(600);
    EXPECT_EQ(alloc::count - before, 0u);
    // Without live particles, the zero allocations above would prove nothing.
    EXPECT_GT(f.effect->liveCount(), 50u);
}

TEST(ParticleEffect, UnusableValuesAreReportedAndReplaced) {
    struct Case {
        std::function<void(ParticleEffect&)> author;
        const char* logged;
    };
    const Case cases[] = {
        {[](ParticleEffect& e) { e.capacity = 0; },
         "ParticleEffect on 'Effect': capacity is 0; expected 1 to 4096, using 1"},
        {[](ParticleEffect& e) { e.burstCount = -3; },
         "ParticleEffect on 'Effect': burstCount is -3; expected 0 or more, using 0"},
        {[](ParticleEffect& e) {
             // Looping is what makes a zero duration unusable here; a one-shot burst accepts it,
             // as the first test relies on.
             e.looping = true;
             e.duration = 0.0f;
         },
         "ParticleEffect on 'Effect': duration is 0; expected 0.05 or more, using 0.05"},
        {[](ParticleEffect& e) {
             // The minimum is kept and the maximum raised to it, giving [1, 1].
             e.lifetime = {1.0f, 0.5f};
         },
         "ParticleEffect on 'Effect': lifetime is [1, 0.5]; expected [min, max] with min <= max, "
         "using [1, 1]"},
        {[](ParticleEffect& e) { e.angle = 270.0f; },
         "ParticleEffect on 'Effect': angle is 270; expected 0 to 180, using 180"},
        {[](ParticleEffect& e) { e.rate = std::nanf(""); },
         "ParticleEffect on 'Effect': rate is nan; expected 0 or more, using 0"},
    };
    for (const Case& c : cases) {
        Fixture f(c.author);
        f.frames(30);
        // Exactly one line after 30 frames, so the problem is not reported again each frame.
        EXPECT_EQ(f.world.log().count(c.logged), 1u) << c.logged;
        f.effect->play();  // fixed in place: said once
        f.frames(30);
        EXPECT_EQ(f.world.log().count(c.logged), 1u) << c.logged;
    }
}

}  // namespace
}  // namespace th

namespace th {
namespace {

// The merge effects as authored: both come from the pool "Particles", play on every spawn and are
// over in about a second, well before a merge's doors close.
TEST(MergeEffectsAsset, BothPlayFromThePoolAndEndInAboutASecond) {
    World world;
    ASSERT_TRUE(loadScene(world, TENHEAP_ASSETS_DIR "/scenes/effects.json"))
        << world.log().since(0).back();
    const Vec3 center(0.0f, 1.2f, -2.5f);
    const struct {
        const char* name;
        Vec3 at;
    } effects[] = {{"SumParticle", center + Vec3(0, 2, 0.5f)},
                   {"SumParticle2", center + Vec3(0, 0.7f, 0)}};
    // The second round has to reuse the two instances released by the first, which is why the free
    // count at the end is 2 and not 4.
    for (int round = 0; round < 2; ++round) {
        std::vector<ObjectRef> spawned;
        for (const auto& e : effects) {
            ObjectRef original;
            for (ObjectRef r : world.scene().roots())
                if (r->isTemplate() && r->name() == e.name) original = r;
            ASSERT_TRUE(original) << e.name;
            spawned.push_back(world.pools().spawn("Particles", original, e.at, kIdentity));
            ASSERT_TRUE(spawned.back()) << e.name;
        }
        // Adds up live particles over every ParticleEffect the scene lookup returns; the cast
        // relies on that lookup filtering by type.
        auto live = [&] {
            size_t n = 0;
            for (Component* c : world.scene().componentsOfType(ParticleEffect::Type()))
                n += static_cast<ParticleEffect*>(c)->liveCount();
            return n;
        };
        world.run(0.1f, kDt);
        EXPECT_GT(live(), 60u) << "round " << round;
        world.run(1.2f, kDt);
        // Checked before the despawn, which would itself clear the particles, so zero at 1.3 s
        // means that they ran out on their own.
        EXPECT_EQ(live(), 0u) << "round " << round;
        for (ObjectRef o : spawned) world.pools().despawn(o);
    }
    EXPECT_EQ(world.pools().freeCount("Particles"), 2u);
    // Unusable authored values are logged when an effect plays, so an empty log also shows that
    // none in this scene had to be replaced.
    EXPECT_EQ(world.log().since(0), std::vector<std::string>{});
}

}  // namespace
}  // namespace th

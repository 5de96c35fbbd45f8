// Particle costs per frame, with the two merge effects of assets/scenes/effects.json spawned from
// their pool over and over (each plays about a second), beside the same frame without them.
//   BM_Frame/0, BM_Frame/1: one world frame without and with the effects (their simulation);
//   BM_BuildDrawData/0, /1: the scene to render list without and with them.
// "per_particle" is the whole frame's time over its live particles (the effects' own share is the
// difference of /1 and /0); "allocations" counts the frames' heap allocations after warm-up (0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/particles/particle_effect.h"
#include "platform/render/scene_renderer.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"
#include "tests/support/allocation_counter.h"

namespace th {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// The game's camera and the merge effects where a merge spawns them.
class MergeEffects {
  public:
    explicit MergeEffects(bool withEffects) {
        if (!loadScene(world_, TENHEAP_ASSETS_DIR "/scenes/effects.json")) std::abort();
        ObjectRef cam = world_.scene().create("Main Camera");
        cam->setTag("MainCamera");
        cam->setPosition({0, 13, -9});
        cam->setEulerAngles({52.4f, 0, 0});
        cam->add<Camera>();
        for (ObjectRef r : world_.scene().roots())
            if (r->isTemplate()) templates_.push_back(r);
        if (withEffects) respawn();
    }

    // Spawns both again once the last particle of the previous spawn is gone.
    void frame() {
        if (!spawned_.empty() && liveParticles() == 0) respawn();
        world_.frame(kDt);
    }

    size_t liveParticles() const {
        size_t n = 0;
        for (const ParticleEffect* e : effects_) n += e->liveCount();
        return n;
    }

    World& world() { return world_; }

  private:
    void respawn() {
        const Vec3 center(0.0f, 1.2f, -2.5f);
        for (ObjectRef o : spawned_) world_.pools().despawn(o);
        spawned_.clear();
        for (ObjectRef t : templates_) {
            const Vec3 at =
                center + (t->name() == "SumParticle" ? Vec3(0, 2, 0.5f) : Vec3(0, 0.7f, 0));
            spawned_.push_back(world_.pools().spawn("Particles", t, at, Quat(1, 0, 0, 0)));
        }
        if (effects_.empty())
            for (Component* c : world_.scene().componentsOfType(ParticleEffect::Type()))
                if (!c->object().isTemplate()) effects_.push_back(static_cast<ParticleEffect*>(c));
    }

    World world_;
    std::vector<ObjectRef> templates_;
    std::vector<ObjectRef> spawned_;
    std::vector<const ParticleEffect*> effects_;
};

void BM_Frame(benchmark::State& state) {
    MergeEffects fx(state.range(0) != 0);
    for (int i = 0; i < 200; ++i) fx.frame();
    const size_t before = alloc::count;
    double particles = 0.0;
    for (auto _ : state) {
        fx.frame();
        particles += static_cast<double>(fx.liveParticles());
    }
    state.counters["allocations"] = static_cast<double>(alloc::count - before);
    state.counters["particles"] = particles / static_cast<double>(state.iterations());
    if (particles > 0)
        state.counters["per_particle"] = benchmark::Counter(
            particles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1);

void BM_BuildDrawData(benchmark::State& state) {
    MergeEffects fx(state.range(0) != 0);
    SceneRenderer renderer;
    gfx::RenderList list;
    double particles = 0.0;
    int frame = 0;
    for (auto _ : state) {
        // The effects move on between builds, as in the game, outside the measured time.
        state.PauseTiming();
        if (++frame % 4 == 0) fx.frame();
        state.ResumeTiming();
        renderer.build(fx.world(), list);
        particles += static_cast<double>(list.particles.size());
        benchmark::DoNotOptimize(list.particles.data());
    }
    state.counters["particles"] = particles / static_cast<double>(state.iterations());
    if (particles > 0)
        state.counters["per_particle"] = benchmark::Counter(
            particles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildDrawData)->Arg(0)->Arg(1);

}  // namespace
}  // namespace th

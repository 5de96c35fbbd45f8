// Frames of the game scene drawn by the OpenGL renderer into an offscreen 720x1280 target of a
// hidden window, each finished on the GPU (glFinish), beside a bare clear of the same target: the
// ratios say where a software rasteriser spends the frame. The drawing benchmarks' last argument
// is the edge smoothing: 0 none, 1 the renderer's edge filter, 4 a 4x multisampled target resolved
// into the plain one, as the window does on a GPU. Skips without a display.
#include <benchmark/benchmark.h>
#include "platform/render/gl.h"

#include <algorithm>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/game_world.h"
#include "game/pieces/drag_velocity.h"
#include "platform/core/cpu_time.h"
#include "platform/render/offscreen.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/ui.h"
#include "platform/window/window.h"

namespace {

using namespace th;

constexpr int kWidth = 720, kHeight = 1280;
constexpr float kFrame = 1.0f / 60;

struct Gpu {
    Window window;
    gfx::Renderer renderer;
    gfx::OffscreenTarget target;
    gfx::OffscreenTarget smooth;  // 4x multisampled
    unsigned targetFramebuffer = 0;
    bool ready = false;

    Gpu() {
        ready = window.open("tenheap bench", 64, 64, false, true) &&
                renderer.init(kWidth, kHeight) && target.create(kWidth, kHeight, 0) &&
                smooth.create(kWidth, kHeight, 4);
        if (!ready) return;
        target.bind();
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        targetFramebuffer = static_cast<unsigned>(bound);
    }
    static Gpu& get() {
        static Gpu gpu;
        return gpu;
    }
};

// Reports the process CPU per iteration, in milliseconds, beside the wall and thread times.
class ProcessCpu {
  public:
    explicit ProcessCpu(benchmark::State& state) : state_(state), start_(processCpuSeconds()) {}
    ~ProcessCpu() {
        const auto n =
            static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
        state_.counters["processCpuMs"] = (processCpuSeconds() - start_) * 1000.0 / n;
    }
    ProcessCpu(const ProcessCpu&) = delete;
    ProcessCpu& operator=(const ProcessCpu&) = delete;

  private:
    benchmark::State& state_;
    double start_;
};

bool clickOperation(World& world, const std::string& operation) {
    for (Component* c : world.scene().componentsOfType(Button::Type()))
        if (static_cast<Button*>(c)->operation == operation && c->object().activeInHierarchy())
            return static_cast<Button*>(c)->click();
    return false;
}

// With `carry`, one piece is a little further along each frame, as while the player drags it:
// the shadow map is drawn every frame.
void drawFrames(benchmark::State& state, World& world, int samples, bool carry = false) {
    Gpu& gpu = Gpu::get();
    SceneRenderer scene;
    gfx::RenderList list;
    const ProcessCpu cpu(state);
    float along = 0.0f;
    gpu.renderer.setEdgeSmoothing(samples == 1);
    for (auto _ : state) {
        scene.build(world, list);
        if (carry) {
            along += 0.02f;
            for (gfx::MeshInstance& m : list.meshes) {
                if (m.mesh != gfx::MeshKind::Digit) continue;
                m.model = glm::translate(Mat4(1.0f), Vec3(along, 0.0f, 0.0f)) * m.model;
                break;
            }
        }
        if (samples > 1) {
            gpu.smooth.bind();
            gpu.renderer.draw(list, kWidth, kHeight);
            gpu.smooth.blitTo(gpu.targetFramebuffer);
        } else {
            gpu.target.bind();
            gpu.renderer.draw(list, kWidth, kHeight);
        }
        glFinish();
    }
    gpu.renderer.setEdgeSmoothing(false);
    state.counters["drawCalls"] = gpu.renderer.stats().drawCalls;
    state.counters["triangles"] = gpu.renderer.stats().triangles;
}

void BM_BareClear(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.ready) return state.SkipWithError("no display or OpenGL 3.3");
    const ProcessCpu cpu(state);
    for (auto _ : state) {
        gpu.target.bind();
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(BM_BareClear)->Unit(benchmark::kMillisecond);

void BM_MainMenu(benchmark::State& state) {
    if (!Gpu::get().ready) return state.SkipWithError("no display or OpenGL 3.3");
    const std::unique_ptr<World> game = bench::gameWorld();
    if (!game) return state.SkipWithError("the game scene does not load");
    World& world = *game;
    world.run(0.5f, kFrame);
    drawFrames(state, world, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_MainMenu)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A level's heap topped up to state.range(0) pieces, settled on the floor.
void levelHeap(benchmark::State& state, bool carry) {
    if (!Gpu::get().ready) return state.SkipWithError("no display or OpenGL 3.3");
    const std::unique_ptr<World> game = bench::gameWorld();
    if (!game) return state.SkipWithError("the game scene does not load");
    World& world = *game;
    world.store().setInt("Level", 100);
    world.run(0.2f, kFrame);
    clickOperation(world, "HideMainMenu");
    world.run(2.5f, kFrame);
    const ObjectRef root = world.scene().findByPath("LevelRoot");
    for (int n = int(world.scene().findAllWithTag("Number").size()), i = 0; n < state.range(0);
         ++n, ++i) {
        const ObjectRef original = world.scene().findByPath("Piece" + std::to_string(1 + i % 4) +
                                                            "_" + std::to_string(1 + i % 9));
        const Vec3 at(-3.5f + float(i % 7), 1.0f + 0.5f * float(i / 28), 1.0f + float(i / 7 % 4));
        world.scene().instantiate(original, at,
                                  eulerToQuat(original->get<DragVelocity>()->dragRotation), root);
    }
    world.run(2.0f, kFrame);
    state.counters["pieces"] = double(world.scene().findAllWithTag("Number").size());
    drawFrames(state, world, static_cast<int>(state.range(1)), carry);
}

void BM_LevelHeap(benchmark::State& state) {
    levelHeap(state, false);
}
BENCHMARK(BM_LevelHeap)
    ->Args({49, 0})
    ->Args({70, 0})
    ->Args({70, 1})
    ->Args({70, 4})
    ->Unit(benchmark::kMillisecond);

// The same while a piece is carried.
void BM_LevelHeapCarried(benchmark::State& state) {
    levelHeap(state, true);
}
BENCHMARK(BM_LevelHeapCarried)
    ->Args({70, 0})
    ->Args({70, 1})
    ->Args({70, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace

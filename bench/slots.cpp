// One physics step of a level's heap: the slot manager's sum detection and the DragVelocity step
// of 70 resting pieces (no pointer held, so each starts its scale-back tween), with the tween
// update that runs those tweens, against the physics step itself. Goal: the game's share at most
// 0.1 ms beyond the physics step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "game/pieces/drag_velocity.h"
#include "game/slots/slot_manager.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr int kPieces = 70;

struct Heap {
    World w;
    SlotManager* manager = nullptr;
    std::vector<DragVelocity*> pieces;
    float dt = 0.0f;

    Heap() {
        registerGameTypes(w);
        if (!loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/test_scene.json"))
            return;
        w.scene().destroyImmediate(w.scene().findByPath("Heap"));
        // Seven columns by ten rows over the floor, four families.
        for (int i = 0; i < kPieces; ++i) {
            const int family = 1 + i % 4, digit = 1 + i % 9;
            const ObjectRef t = w.scene().findByPath("Piece" + std::to_string(family) + "_" +
                                                     std::to_string(digit));
            const Vec3 at{3.6f - 1.2f * static_cast<float>(i % 7), 0.25f,
                          7.0f - 1.0f * static_cast<float>(i / 7)};
            const ObjectRef piece =
                w.scene().instantiate(t, at, eulerToQuat({-90.0f, 180.0f, 0.0f}));
            pieces.push_back(piece->get<DragVelocity>());
        }
        manager = w.scene().findByPath("SlotArea")->get<SlotManager>();
        dt = w.time().fixedDeltaTime;
        w.run(3.0f);  // settle; the heap falls asleep
    }

    void gameStep() {
        manager->fixedStep();
        for (DragVelocity* d : pieces) d->fixedStep();
        w.tweens().update(dt);
    }
};

Heap& heap() {
    static Heap h;
    return h;
}

void BM_PhysicsStep(benchmark::State& state) {
    Heap& h = heap();
    for (auto _ : state) h.w.physics().step(h.dt);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_SlotLogicAndDragSteps(benchmark::State& state) {
    Heap& h = heap();
    for (auto _ : state) h.gameStep();
    state.counters["tweens"] = static_cast<double>(h.w.tweens().activeCount());
}
BENCHMARK(BM_SlotLogicAndDragSteps)->Unit(benchmark::kMicrosecond);

void BM_WholeFixedStep(benchmark::State& state) {
    Heap& h = heap();
    for (auto _ : state) {
        h.gameStep();
        h.w.physics().step(h.dt);
    }
}
BENCHMARK(BM_WholeFixedStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace th

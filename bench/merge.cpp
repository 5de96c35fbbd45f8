// One frame of the game scene during play (level 5's heap at rest), with and without merges
// running: every 1.5 s (the length of one merge) two pieces are laid on slots 1 and 2 and merged,
// so that a piece's flight, the doors, the ten model, the two particle effects and the diamond
// flights (up to seven at a time, the multiplier climbing) are always under way. Goal: the merges
// add at most 0.1 ms to a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game/game_types.h"
#include "game/level/timer.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerMerge = 90;

struct Play {
    World w;
    SlotManager* slots = nullptr;
    int frame = 0;

    Play() {
        registerGameTypes(w);
        w.setHaptics(std::make_unique<NullHaptics>());
        if (!loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/game.json")) return;
        w.store().setInt("Level", 5);
        w.frame(kFrame);
        w.scene().findByPath("Canvas/MainMenu/PlayButton")->get<Button>()->click();
        w.run(3.0f);  // dropped and at rest
        // The clock never runs out during the measurement.
        w.scene().findByPath("Canvas/Hud/Clock")->get<Timer>()->timeRemaining = 1e9f;
        slots = w.scene().findByPath("SlotArea")->get<SlotManager>();
    }

    void merge() {
        auto lay = [&](int digit, int n) {
            const ObjectRef original = w.scene().findByPath("Piece2_" + std::to_string(digit));
            Slot& slot = *slots->slot(n);
            const ObjectRef piece = w.scene().instantiate(original, slot.object().position(),
                                                          eulerToQuat({-90.0f, 0.0f, 0.0f}));
            slot.fill(piece);
        };
        lay(4, 1);
        lay(6, 2);
        slots->modelID = 2;
        slots->sumOnce = false;
        slots->SumAnimationForSlot1Slot2();
    }
};

void BM_PlayFrame(benchmark::State& state) {
    static Play p;
    for (auto _ : state) p.w.frame(kFrame);
    state.counters["tweens"] = static_cast<double>(p.w.tweens().activeCount());
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameWithMerges(benchmark::State& state) {
    static Play p;
    for (auto _ : state) {
        if (p.frame++ % kFramesPerMerge == 0) p.merge();
        p.w.frame(kFrame);
    }
    state.counters["tweens"] = static_cast<double>(p.w.tweens().activeCount());
    state.counters["routines"] = static_cast<double>(p.w.scheduler().routineCount());
}
BENCHMARK(BM_PlayFrameWithMerges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace th

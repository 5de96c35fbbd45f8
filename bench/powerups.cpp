// The power-ups on the game scene with 70 pieces in play: the per-frame power-up step (clock
// flag, frost, locks, count badges), and the work one frame of a magnet show adds (its tweens:
// the magnet's flights, the pieces' flight to its landing points, the hold; the arrival that
// takes a group; the end-of-frame removal of what it destroys), averaged over whole shows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/game_world.h"
#include "game/flow/ui_manager.h"
#include "game/level/level_settings.h"
#include "game/powerups/power_up_manager.h"
#include "platform/world/world.h"

namespace {

using namespace th;

constexpr float kFrame = 1.0f / 60;
constexpr size_t kPieces = 70;

struct Game {
    std::unique_ptr<World> world = bench::gameWorld();
    UIManager* ui = nullptr;
    PowerUpManager* power = nullptr;
    LevelSettings* level = nullptr;

    Game() {
        if (!world) return;
        ui = first<UIManager>();
        power = first<PowerUpManager>();
        level = first<LevelSettings>();
        if (!ui || !power || !level) return;
        world->store().setInt("Level", 10);
        world->store().setInt("Magnet", 1 << 30);
        world->frame(kFrame);
        ui->HideMainMenu();
        fill();
        world->run(3.0f, kFrame);  // dropped and settled
    }

    template <class T>
    T* first() {
        auto all = world->scene().componentsOfType(T::Type());
        return all.empty() ? nullptr : static_cast<T*>(all[0]);
    }

    size_t pieces() { return world->scene().findAllWithTag("Number").size(); }

    // More groups of the level's first family until kPieces are in play.
    void fill() {
        const auto& models = level->perLevelOptions[10].modelGroups[0].models;
        while (pieces() < kPieces) {
            level->CombinationSpawns(models, 3);
            world->scene().endOfFrame();
        }
    }
};

void BM_PowerUpStep(benchmark::State& state) {
    Game g;
    if (!g.power) {
        state.SkipWithError("game.json did not load");
        return;
    }
    for (auto _ : state) g.power->update();
    state.counters["pieces"] = static_cast<double>(g.pieces());
}
BENCHMARK(BM_PowerUpStep)->Unit(benchmark::kMicrosecond);

// One iteration is one frame of a show: the power-up step, the tween update and the end of the
// frame, with nothing else in the tween service (the flow is switched off once its level-ring
// tweens have run out). A new show starts when one ends; the heap is refilled when it runs low.
// The timed loop also looks for the magnet among the scene's roots, so the figure is an upper
// bound.
void BM_MagnetShowFrame(benchmark::State& state) {
    Game g;
    if (!g.power) {
        state.SkipWithError("game.json did not load");
        return;
    }
    g.ui->setEnabled(false);
    g.world->run(1.0f, kFrame);
    size_t shows = 0;
    bool showing = false;
    auto magnetFlying = [&] {
        for (const ObjectRef& root : g.world->scene().roots())
            if (root && !root->isTemplate() && root->name() == "Magnet") return true;
        return false;
    };
    for (auto _ : state) {
        if (!showing) {
            state.PauseTiming();
            if (g.pieces() < kPieces - 7) g.fill();
            g.power->Magnet();
            showing = true;
            ++shows;
            state.ResumeTiming();
        }
        g.power->update();
        g.world->tweens().update(kFrame);
        g.world->scene().endOfFrame();
        if (!magnetFlying()) showing = false;
    }
    state.counters["shows"] = static_cast<double>(shows);
    state.counters["pieces"] = static_cast<double>(g.pieces());
}
BENCHMARK(BM_MagnetShowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

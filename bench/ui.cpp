// The UI of the game scene in play (every panel, label and counter of assets/scenes/ui.json): a
// press's hit test, which reads the screen rect of every press target; the screen rect of the
// most deeply nested widget; the frame's layout of every widget; and the rects of every widget
// the renderer draws in one frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/game_world.h"
#include "game/flow/ui_manager.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace {

using namespace th;

struct InPlay {
    std::unique_ptr<World> game = bench::gameWorld();
    ObjectRef deepest;
    std::vector<ObjectRef> drawn;  // what the renderer draws: active widgets with content
    bool ready = false;

    InPlay() {
        if (!game) return;
        World& w = *game;
        w.frame(1.0f / 60);
        auto* ui = static_cast<UIManager*>(w.scene().componentsOfType(UIManager::Type()).at(0));
        w.store().setInt("Level", 5);
        w.frame(1.0f / 60);
        ui->HideMainMenu();
        w.run(1.5f);
        int most = -1;
        w.scene().visit([&](Object& o) {
            if (!o.get<UiRect>() || !o.activeInHierarchy()) return;
            int depth = 0;
            for (const Object* p = o.parent().get(); p; p = p->parent().get()) ++depth;
            if (depth > most) most = depth, deepest = o.ref();
            if (o.get<Image>() || o.get<Text>() || o.get<Slider>()) drawn.push_back(o.ref());
        });
        ready = true;
    }
};

InPlay& inPlay() {
    static InPlay p;
    return p;
}

void BM_PressHitTest(benchmark::State& state) {
    InPlay& p = inPlay();
    if (!p.ready) return state.SkipWithError("game.json does not load");
    const Vec2 centre = p.game->screenSize() * 0.5f;
    for (auto _ : state) benchmark::DoNotOptimize(p.game->pointerBlocker()->hitTest(centre));
}
BENCHMARK(BM_PressHitTest)->Unit(benchmark::kMicrosecond);

void BM_DeepestWidgetRect(benchmark::State& state) {
    InPlay& p = inPlay();
    if (!p.ready) return state.SkipWithError("game.json does not load");
    for (auto _ : state) benchmark::DoNotOptimize(screenRectOf(*p.deepest, p.game->screenSize()));
}
BENCHMARK(BM_DeepestWidgetRect)->Unit(benchmark::kNanosecond);

void BM_FrameLayout(benchmark::State& state) {
    InPlay& p = inPlay();
    if (!p.ready) return state.SkipWithError("game.json does not load");
    for (auto _ : state) layoutUi(p.game->scene(), p.game->screenSize());
}
BENCHMARK(BM_FrameLayout)->Unit(benchmark::kMicrosecond);

void BM_DrawnWidgetRects(benchmark::State& state) {
    InPlay& p = inPlay();
    if (!p.ready) return state.SkipWithError("game.json does not load");
    for (auto _ : state)
        for (const ObjectRef& o : p.drawn)
            benchmark::DoNotOptimize(screenRectOf(*o, p.game->screenSize()));
    state.counters["widgets"] = static_cast<double>(p.drawn.size());
}
BENCHMARK(BM_DrawnWidgetRects)->Unit(benchmark::kMicrosecond);

}  // namespace
